#include "connection/reception.h"

#include <algorithm>
#include <vector>

#include "common/split_text.h"
#include "common/text_format.h"
#include "instrument/instrument_traits.h"
#include "instrument/model_tables.h"
#include "instrument/record_formats.h"

namespace harvold {
namespace {

// Bytes each receiver accepts besides the digits, by direction. A byte that is
// only accepted in the other direction tells that the instrument is sending
// the wrong kind of transmission.
struct CharacterSet {
    InstrumentType instrument;
    std::string_view always;
    std::string_view logOnly;
    std::string_view transferOnly;
    // Every printable ASCII byte too (the LUN-3 sends free text).
    bool printable;
};

constexpr auto kCharacterSets = std::to_array<CharacterSet>({
    {kKolva3, "\r\nZ", "", "", false},
    {kMab6, "\r\nZ", " +,-.ABDEGIMW", "R", false},
    {kWid7, "\r\nZ", " +,-.BDEGIMW", "R", false},
    {kVoq, "\r +-Z", "", "", false},
    {kLun3, "\r\n", "", "", true},
    {kDyk2, "\r\nZ", " +,-.BDEGIMW", "R", false},
});
static_assert(InModelOrder(kCharacterSets, &CharacterSet::instrument));

constexpr std::array<TransferFraming, 5> kTransferFramings = {{
    {kKolva3, '\n', NoRecordStart::Discard, true, false},
    {kMab6, 'R', NoRecordStart::KeepIfAnyZ, false, true},
    {kWid7, 'R', NoRecordStart::KeepIfFirstIsZ, false, true},
    {kVoq, ' ', NoRecordStart::Discard, false, true},
    {kDyk2, 'R', NoRecordStart::KeepIfFirstIsZ, false, true},
}};

// The MAB-6 also takes a log line four characters longer than its record as a
// record, so that the conversion reports it as of the wrong length.
constexpr size_t kMab6LongLogLine = 57;

constexpr std::array<LogFraming, 5> kLogFramings = {{
    {kMab6, "\r", LogClassifier::MRecord, LineKind::Mab6Record, kMab6LongLogLine, false, 75, false,
     false},
    {kWid7, "\r", LogClassifier::MRecord, LineKind::Wid7Record, 0, false, 75, false, false},
    {kVoq, "\r", LogClassifier::Voq, LineKind::VoqRecord, 0, true, 0, true, false},
    {kLun3, "\r\n", LogClassifier::Lun3, LineKind::Lun3Record, 0, false, 0, false, true},
    {kDyk2, "\r", LogClassifier::MRecord, LineKind::Dyk2Record, 0, false, 75, false, false},
}};

// Banner lines name the model; each name is accepted only from these models.
struct BannerRow {
    std::string_view shortName;
    InstrumentType instrument;
    LineKind kind;
};

constexpr std::array<BannerRow, 4> kBanners = {{
    {"LUN3", kLun3, LineKind::Lun3Banner},
    {"WID7", kWid7, LineKind::Wid7Banner},
    {"WID7", kDyk2, LineKind::Dyk2Banner},
    {"MAB6", kMab6, LineKind::Mab6Banner},
}};

struct StatusLetter {
    char letter;
    LineKind kind;
};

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

ClassifiedLine CheckBanner(InstrumentType instrument, const std::string& shortName,
                           const std::string& serial, const std::string& version) {
    for (const BannerRow& row : kBanners) {
        if (row.shortName == shortName && row.instrument == instrument) {
            return ClassifiedLine{row.kind, shortName + '\t' + serial + '\t' + version, {}};
        }
    }
    return Unrecognised();
}

}  // namespace

ConnectionResult CheckCharacters(InstrumentType instrument, ConnectionMode mode,
                                 std::string_view buffer) {
    if (!IsKnownInstrument(instrument)) {
        return ConnectionResult::Success;
    }
    const CharacterSet& set = kCharacterSets[ModelIndex(instrument)];
    for (const char c : buffer) {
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
    for (const TransferFraming& framing : kTransferFramings) {
        if (framing.instrument == instrument) {
            return &framing;
        }
    }
    return nullptr;
}

const LogFraming* FindLogFraming(InstrumentType instrument) {
    for (const LogFraming& framing : kLogFramings) {
        if (framing.instrument == instrument) {
            return &framing;
        }
    }
    return nullptr;
}

void Resynchronise(char recordStart, NoRecordStart noRecordStart, std::string& buffer) {
    const size_t start = buffer.find(recordStart);
    if (start == std::string::npos) {
        const bool keep = (noRecordStart == NoRecordStart::KeepIfFirstIsZ && !buffer.empty() &&
                           buffer.front() == 'Z') ||
                          (noRecordStart == NoRecordStart::KeepIfAnyZ && Contains(buffer, 'Z'));
        if (!keep) {
            buffer.clear();
        }
        return;
    }
    const size_t cr = buffer.find('\r');
    const bool followsLine = cr != std::string::npos && start == cr + 1;
    if (start > 0 && !followsLine) {
        buffer.erase(0, start);
    }
}

bool HoldsEndMarker(std::string_view buffer) {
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
    while (!line.empty() && line.front() == '\n') {
        line.remove_prefix(1);
    }
    while (!line.empty() && line.front() == '\r') {
        line.remove_prefix(1);
    }
    std::vector<std::string> fields;
    const int count = SplitText(std::string(line), ",", fields);
    if (count < 1 || fields[0].size() < 2 || fields[0][0] != ' ') {
        return Unrecognised();
    }
    const char letter = fields[0][1];
    if (letter == 'B') {
        if (count == 4) {
            return CheckBanner(instrument, fields[1], fields[2], fields[3]);
        }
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
    if (count != 2 && count != 12) {
        return Unrecognised();
    }
    for (const StatusLetter& status : kStatusLetters) {
        if (status.letter != letter) {
            continue;
        }
        if (status.kind == LineKind::Diagnostics) {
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
            return ClassifiedLine{framing.recordKind, {}, std::string(line)};
        case LogClassifier::MRecord: {
            const bool hasM = Contains(line, 'M');
            if (Contains(line, ',')) {
                return ParseStatusLine(framing.instrument, line);
            }
            if (!hasM) {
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
                if (commas == 11 && line.front() != ',') {
                    return ClassifiedLine{framing.recordKind, {}, std::string(line)};
                }
                return ParseStatusLine(framing.instrument, line);
            }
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
    if (recordingBlocks && blockIndex > 0) {
        return FormatText("%d Record(s) [%d of %d]", recordCount, blockIndex, recordsPerBlock);
    }
    return FormatText("%d Record(s)", recordCount);
}

}  // namespace harvold
