/*
 * Provides stateless reception helpers. They check received bytes against the model's character
 * set for the direction, look up the transfer and log framings in the instrument profile, trim a
 * buffer to its first record start, detect a dump's end marker, and sort log lines into records,
 * status lines, banners, and ignored or unrecognised lines. ClassifyLogLine dispatches on the
 * framing's classifier and hands comma-bearing lines to ParseStatusLine, which uses the letter
 * table and CheckBanner. CounterText formats the record counter shown in a log's status line.
 */
#include "connection/reception.h"

#include <algorithm>
#include <vector>

#include "common/split_text.h"
#include "common/text_format.h"
#include "instrument/instrument_registry.h"
#include "instrument/record_formats.h"

namespace harvold {
namespace {

struct StatusLetter {
    char letter;
    LineKind kind;
};

// Maps the letter after the leading space of a status line to its kind. 'B' is handled before this
// table, and any other letter gives Unrecognised.
constexpr std::array<StatusLetter, 5> kStatusLetters = {{
    {'D', LineKind::Diagnostics},
    {'E', LineKind::Error},
    {'I', LineKind::Initialising},
    {'W', LineKind::WarmUp},
    {'Z', LineKind::Zeroing},
}};

bool Contains(std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
}

ClassifiedLine Unrecognised() {
    return ClassifiedLine{LineKind::Unrecognised, {}, {}};
}

// A banner line names the model; each name is accepted only from its model.
ClassifiedLine CheckBanner(InstrumentType instrument, const std::string& shortName,
                           const std::string& serial, const std::string& version) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile != nullptr && !profile->banner.shortName.empty() &&
        profile->banner.shortName == shortName) {
        // The display text joins the short name, serial and version with tabs, e.g. "N\t123\t1.0".
        return ClassifiedLine{profile->banner.kind, shortName + '\t' + serial + '\t' + version, {}};
    }
    return Unrecognised();
}

}  // namespace

ConnectionResult CheckCharacters(InstrumentType instrument, ConnectionMode mode,
                                 std::string_view buffer) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr) {
        // Without a profile there is no character set, so every byte is accepted.
        return ConnectionResult::Success;
    }
    const CharacterSet& set = profile->characters;
    for (const char c : buffer) {
        // Digits always pass; printable ASCII (32 to 126) passes only when the set allows it. The
        // logOnly list is checked before the transferOnly list, so a byte in both lists fails a
        // Transfer as TransmittingCurrentData.
        if ((c >= '0' && c <= '9') || Contains(set.always, c) ||
            (set.printable && c >= 32 && c <= 126)) {
            continue;
        }
        if (Contains(set.logOnly, c)) {
            if (mode == ConnectionMode::Transfer) {
                return ConnectionResult::TransmittingCurrentData;
            }
            continue;
        }
        if (Contains(set.transferOnly, c)) {
            if (mode == ConnectionMode::Log) {
                return ConnectionResult::TransmittingRecords;
            }
            continue;
        }
        return ConnectionResult::InvalidCharacters;
    }
    return ConnectionResult::Success;
}

const TransferFraming* FindTransferFraming(InstrumentType instrument) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    // Returns a pointer into the profile's stored framing rather than a copy.
    return profile != nullptr && profile->transferFraming ? &*profile->transferFraming : nullptr;
}

const LogFraming* FindLogFraming(InstrumentType instrument) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    return profile != nullptr && profile->logFraming ? &*profile->logFraming : nullptr;
}

void Resynchronise(char recordStart, NoRecordStart noRecordStart, std::string& buffer) {
    const size_t start = buffer.find(recordStart);
    if (start == std::string::npos) {
        // With no record start in the buffer, the text is kept only when the rule allows a 'Z' end
        // marker. KeepIfFirstIsZ keeps "Z..." but clears "xZ"; KeepIfAnyZ keeps both.
        const bool keep = (noRecordStart == NoRecordStart::KeepIfFirstIsZ && !buffer.empty() &&
                           buffer.front() == 'Z') ||
                          (noRecordStart == NoRecordStart::KeepIfAnyZ && Contains(buffer, 'Z'));
        if (!keep) {
            buffer.clear();
        }
        return;
    }
    const size_t cr = buffer.find('\r');
    // Only the first CR is considered. With recordStart ' ', "abc\r M..." keeps "abc\r" because
    // the start sits right after that CR, while "ab M..." is cut to " M...".
    const bool followsLine = cr != std::string::npos && start == cr + 1;
    if (start > 0 && !followsLine) {
        buffer.erase(0, start);
    }
}

bool HoldsEndMarker(std::string_view buffer) {
    // Tries every 'Z'. One qualifies if a CR follows it directly or no CR comes anywhere after it:
    // "Z\r" and "xZy" hold a marker, "Zab\r" does not.
    for (size_t z = buffer.find('Z'); z != std::string_view::npos; z = buffer.find('Z', z + 1)) {
        const bool crFollows = z + 1 < buffer.size() && buffer[z + 1] == '\r';
        if (crFollows || buffer.find('\r', z) == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

ClassifiedLine ParseStatusLine(InstrumentType instrument, std::string_view line) {
    const std::string_view original = line;
    // LFs are stripped before CRs, so "\n\r W,..." is trimmed. "\r\n W,..." keeps its "\n" and is
    // therefore rejected below.
    while (!line.empty() && line.front() == '\n') {
        line.remove_prefix(1);
    }
    while (!line.empty() && line.front() == '\r') {
        line.remove_prefix(1);
    }
    std::vector<std::string> fields;
    const int count = SplitText(std::string(line), ",", fields);
    // The first field must be a space followed by the letter, as in " W,text".
    if (count < 1 || fields[0].size() < 2 || fields[0][0] != ' ') {
        return Unrecognised();
    }
    const char letter = fields[0][1];
    if (letter == 'B') {
        if (count == 4) {
            return CheckBanner(instrument, fields[1], fields[2], fields[3]);
        }
        // Some models put the version after a space in the third field: "123 1.0" splits at the
        // last space into serial "123" and version "1.0". A space at position 0 is rejected
        // because it would leave the serial empty.
        if (count == 3 && TraitsOf(instrument).bannerJoinsVersion) {
            const size_t space = fields[2].rfind(' ');
            if (space == std::string::npos || space == 0) {
                return Unrecognised();
            }
            return CheckBanner(instrument, fields[1], fields[2].substr(0, space),
                               fields[2].substr(space + 1));
        }
        return Unrecognised();
    }
    // Every other status line must have exactly 2 or 12 fields.
    if (count != 2 && count != 12) {
        return Unrecognised();
    }
    for (const StatusLetter& status : kStatusLetters) {
        if (status.letter != letter) {
            continue;
        }
        if (status.kind == LineKind::Diagnostics) {
            // Diagnostics get the line as received, with its leading LFs and CRs.
            return ClassifiedLine{status.kind, DiagnosticsDisplayText(original), {}};
        }
        if (status.kind == LineKind::Error) {
            return ClassifiedLine{status.kind, ErrorDisplayText(instrument, fields[1]), {}};
        }
        return ClassifiedLine{status.kind, fields[1], {}};
    }
    return Unrecognised();
}

ClassifiedLine ClassifyLogLine(const LogFraming& framing, std::string_view line) {
    switch (framing.classifier) {
        case LogClassifier::Voq:
            // Every line is taken as a record, without any check.
            return ClassifiedLine{framing.recordKind, {}, std::string(line)};
        case LogClassifier::MRecord: {
            const bool hasM = Contains(line, 'M');
            // The comma test comes first, so a line with commas goes to the status parser even
            // when it contains an 'M'.
            if (Contains(line, ',')) {
                return ParseStatusLine(framing.instrument, line);
            }
            if (!hasM) {
                // A line with no comma and no 'M' is Ignored, the default kind.
                return ClassifiedLine{};
            }
            const bool recordLength =
                line.size() == RecordLineLength(framing.instrument, ConnectionMode::Log) ||
                (framing.otherRecordLength != 0 && line.size() == framing.otherRecordLength);
            if (line.front() == 'M' && recordLength) {
                return ClassifiedLine{framing.recordKind, {}, std::string(line)};
            }
            return Unrecognised();
        }
        case LogClassifier::Lun3: {
            if (line.empty()) {
                return ClassifiedLine{};
            }
            if (!Contains(line, 'M')) {
                const auto commas = std::count(line.begin(), line.end(), ',');
                // A line without 'M' that has exactly 11 commas (12 fields) and does not begin
                // with a comma is a record. Anything else goes to the status parser.
                if (commas == 11 && line.front() != ',') {
                    return ClassifiedLine{framing.recordKind, {}, std::string(line)};
                }
                return ParseStatusLine(framing.instrument, line);
            }
            // Drops a single LF, and only when an 'M' follows it directly.
            if (line.size() > 1 && line[0] == '\n' && line[1] == 'M') {
                line.remove_prefix(1);
            }
            const bool record =
                line.size() == 72 || line.size() == 76 || (line.size() > 72 && Contains(line, '?'));
            if (record) {
                return ClassifiedLine{framing.recordKind, {}, std::string(line)};
            }
            return Unrecognised();
        }
    }
    return Unrecognised();
}

std::string CounterText(int recordCount, bool recordingBlocks, int blockIndex,
                        int recordsPerBlock) {
    // The block suffix appears only from the second record of a block: (5, true, 2, 4) gives "5
    // Record(s) [2 of 4]", while block index 0 gives "5 Record(s)".
    if (recordingBlocks && blockIndex > 0) {
        return FormatText("%d Record(s) [%d of %d]", recordCount, blockIndex, recordsPerBlock);
    }
    return FormatText("%d Record(s)", recordCount);
}

}  // namespace harvold
