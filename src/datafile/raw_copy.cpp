/*
 * Builds the raw copy's header line and the stamped names of the files a capture log continues
 * into. NextContinuationNames takes one stamp from the clock. It inserts the stamp before the
 * extension of the data name and, when a raw name was chosen, of the raw name too. It fails if
 * either name is unusable or a file of a stamped name exists already; NamingMessage turns a naming
 * failure into the message for the data or the raw file.
 */
#include "datafile/raw_copy.h"

#include "common/paths.h"
#include "common/text_format.h"
#include "datafile/data_file_lines.h"

namespace harvold {
namespace {

const char* NamingMessage(StampedNameStatus status, bool raw) {
    switch (status) {
        case StampedNameStatus::Ok:
            return "";
        case StampedNameStatus::InvalidName:
            return raw ? kInvalidRawCaptureName : kInvalidCaptureName;
        case StampedNameStatus::TooLong:
            return raw ? kRawCaptureNameTooLong : kCaptureNameTooLong;
    }
    return "";
}

}  // namespace

std::string RawCopyHeader(InstrumentType instrument, ConnectionMode mode) {
    // A model with no column line for this direction gets the data file's unknown-header line
    // instead of a named raw header.
    if (ColumnLine(instrument, mode).empty()) {
        return mode == ConnectionMode::Transfer ? kUnknownTransferHeader : kUnknownLogHeader;
    }
    return FormatText(kRawCopyHeaderFormat, InstrumentName(instrument).c_str());
}

std::string ContinuationStamp(const Clock& clock) {
    const LocalDateTime now = clock.Now();
    return FormatText(kContinuationStampFormat, now.day, now.month, now.year, now.hour, now.minute,
                      now.second);
}

StampedName MakeStampedName(const std::string& chosenName, const std::string& extension,
                            const std::string& stamp) {
    // The name must end in the extension, with exact case, and be strictly longer than it: ".dat"
    // alone and "RUN.DAT" are both invalid. For example, "run.dat" with a 16-character stamp
    // becomes "run" + stamp + ".dat", 23 characters.
    if (chosenName.size() <= extension.size() ||
        chosenName.compare(chosenName.size() - extension.size(), extension.size(), extension) !=
            0) {
        return {StampedNameStatus::InvalidName, ""};
    }
    // Chosen name plus stamp is exactly the result's length, so this limits the stamped name
    // itself.
    if (chosenName.size() + stamp.size() > kMaxContinuationNameLength) {
        return {StampedNameStatus::TooLong, ""};
    }
    const size_t base = chosenName.size() - extension.size();
    return {StampedNameStatus::Ok, chosenName.substr(0, base) + stamp + extension};
}

ContinuationNames NextContinuationNames(const std::string& chosenData, const std::string& chosenRaw,
                                        const Clock& clock) {
    const std::string stamp = ContinuationStamp(clock);
    ContinuationNames next;
    // One stamp serves both names, so the data and raw files of a pair carry the same time.
    const StampedName data = MakeStampedName(chosenData, kDataExtension, stamp);
    if (data.status != StampedNameStatus::Ok) {
        next.message = NamingMessage(data.status, false);
        return next;
    }
    next.dataPath = data.name;
    if (!chosenRaw.empty()) {
        const StampedName raw = MakeStampedName(chosenRaw, kRawExtension, stamp);
        if (raw.status != StampedNameStatus::Ok) {
            next.message = NamingMessage(raw.status, true);
            // On a raw naming failure the data path is cleared too, so a caller never sees half a
            // pair.
            next.dataPath.clear();
            return next;
        }
        next.rawPath = raw.name;
    }
    // If either file exists, both paths are cleared and message stays empty, since this failure
    // has no message of its own.
    if (FileExists(next.dataPath, false) ||
        (!next.rawPath.empty() && FileExists(next.rawPath, false))) {
        next.dataPath.clear();
        next.rawPath.clear();
        return next;
    }
    next.ok = true;
    return next;
}

}  // namespace harvold
