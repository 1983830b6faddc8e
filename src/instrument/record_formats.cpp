#include "instrument/record_formats.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <span>

#include "common/numbers.h"
#include "common/text_format.h"
#include "instrument/instrument_traits.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

constexpr int kNone = -1;

// One output field of a fixed-width body: positions first..last copied, the
// decimal character put after position decimalAfter, and a sign code ('0' plus,
// '1' minus, anything else copied) at signCodeAt written in front.
struct Field {
    int first;
    int last;
    int decimalAfter = kNone;
    int signCodeAt = kNone;
    // Set per record by the WID-7 probe rules only.
    char leading = '\0';
    std::string_view trailing{};
};

template <size_t N>
constexpr bool FieldsFit(const std::array<Field, N>& fields, int bodyLength) {
    for (const Field& f : fields) {
        const bool decimalInside =
            f.decimalAfter == kNone || (f.decimalAfter >= f.first && f.decimalAfter < f.last);
        const bool signInside =
            f.signCodeAt == kNone || (f.signCodeAt >= 0 && f.signCodeAt < bodyLength);
        if (f.first < 0 || f.first > f.last || f.last >= bodyLength || !decimalInside ||
            !signInside) {
            return false;
        }
    }
    return true;
}

constexpr int kKolva3BodyLength = 64;
constexpr std::array<Field, 20> kKolva3Fields = {{
    {0, 1},            // Plot
    {2, 3},            // RecNo
    {4, 5},            // Day
    {6, 7},            // Month
    {8, 9},            // Hour
    {10, 11},          // Min
    {12, 16, 15},      // CO2 Ref
    {18, 21, 20, 17},  // CO2 Diff
    {22, 25},          // PAR
    {26, 28, 27},      // mb Ref
    {30, 33, 31, 29},  // mb Diff
    {34, 36, 35},      // Air Temp
    {37, 39, 38},      // Leaf Area
    {40, 43},          // Flow
    {44, 47, 45},      // Evap
    {48, 51},          // GS
    {52, 52},          // LTCal
    {53, 55, 54},      // Leaf Temp
    {57, 59, 58, 56},  // PN
    {60, 63},          // Ci
}};
static_assert(FieldsFit(kKolva3Fields, kKolva3BodyLength));

constexpr int kMab6BodyLength = 52;
constexpr std::array<Field, 17> kMab6Fields = {{
    {0, 0},            // Channel
    {1, 1},            // MAB ID
    {2, 5},            // RecNo
    {6, 7},            // Day
    {8, 9},            // Month
    {10, 11},          // Hour
    {12, 13},          // Min
    {14, 18},          // CO2 Ref
    {19, 21, 20},      // mb Ref
    {23, 25, 24, 22},  // AnT
    {26, 29},          // Input 1
    {30, 33},          // Input 2
    {34, 37},          // Input 3
    {38, 41},          // Input 4
    {42, 45},          // Input 5
    {46, 49},          // ATMP
    {50, 51},          // ECode
}};
static_assert(FieldsFit(kMab6Fields, kMab6BodyLength));

// The DYK-2 sends the same layout; its porometer records only name the
// fields differently.
constexpr int kWid7BodyLength = 60;
enum Wid7Field : int {
    kPlot,
    kRecNo,
    kDay,
    kMonth,
    kHour,
    kMin,
    kCo2Ref,
    kMbRef,
    kMbrTemp,
    kInputA,
    kInputB,
    kInputC,
    kInputD,
    kInputE,
    kInputF,
    kInputG,
    kInputH,
    kAtmp,
    kProbeType,
    kWid7FieldCount
};
constexpr std::array<Field, kWid7FieldCount> kWid7Fields = {{
    {0, 1},            // Plot
    {2, 5},            // RecNo
    {6, 7},            // Day
    {8, 9},            // Month
    {10, 11},          // Hour
    {12, 13},          // Min
    {14, 18},          // CO2 Ref
    {19, 21, 20},      // mb Ref
    {23, 25, 24, 22},  // mbR Temp
    {26, 29},          // Input A
    {30, 33},          // Input B
    {34, 37},          // Input C
    {38, 41},          // Input D
    {42, 45},          // Input E
    {46, 49},          // Input F
    {50, 51},          // Input G
    {52, 53},          // Input H
    {54, 57},          // ATMP
    {58, 59},          // Probe Type
}};
static_assert(FieldsFit(kWid7Fields, kWid7BodyLength));

constexpr int kProbeTypeFirst = 58;
constexpr int kProbeTypeWidth = 2;

struct ProbeSet {
    std::array<bool, 12> has{};
    bool Contains(int probe) const {
        return probe >= 0 && probe < static_cast<int>(has.size()) && has[probe];
    }
};

constexpr ProbeSet Probes(std::initializer_list<int> probes) {
    ProbeSet set;
    for (int probe : probes) {
        set.has[probe] = true;
    }
    return set;
}

// The inputs of a WID-7 record hold whatever the probe measures, so their
// decimal places depend on the probe type.
struct ProbeDecimal {
    Wid7Field field;
    ProbeSet probes;
    int decimalAfter;
};

constexpr ProbeDecimal kWid7ProbeDecimals[] = {
    {kInputA, Probes({9}), 27},
    {kInputB, Probes({1, 2, 3, 4, 7, 8, 9}), 32},
    {kInputC, Probes({1, 2, 3, 4, 7, 8, 9, 11}), 36},
    {kInputD, Probes({7}), 40},
    {kInputE, Probes({7}), 44},
    {kInputF, Probes({8, 11}), 47},
};

constexpr bool ProbeDecimalsFit() {
    for (const ProbeDecimal& rule : kWid7ProbeDecimals) {
        const Field& f = kWid7Fields[rule.field];
        if (rule.decimalAfter < f.first || rule.decimalAfter >= f.last) {
            return false;
        }
    }
    return true;
}
static_assert(ProbeDecimalsFit());

// Probe type 11: Input E is followed by a zero decimal, with a further zero
// before it when Input G is "10".
constexpr int kScaledInputEProbe = 11;
constexpr int kInputEScaleAt = 50;

// Probe types 8 and 11 send Input F without a sign; Input H carries it.
constexpr ProbeSet kSignedInputFProbes = Probes({8, 11});
constexpr int kInputFSignAt = 52;

constexpr int kVoqTransferBodyLength = 64;
constexpr int kVoqLogBodyLength = 68;
// VOQ signs arrive as characters and are copied with the digits.
constexpr std::array<Field, 20> kVoqFields = {{
    {0, 1},        // Plot
    {2, 3},        // Record
    {4, 5},        // Day
    {6, 7},        // Month
    {8, 9},        // Hour
    {10, 11},      // Minute
    {12, 16, 15},  // CO2 Ref
    {17, 21, 20},  // CO2 Diff
    {22, 25},      // PAR
    {26, 28, 27},  // mb Ref
    {29, 33, 31},  // mb Diff
    {34, 36, 35},  // Air Temp
    {37, 39, 38},  // Leaf Area
    {40, 43},      // Flow
    {44, 47, 45},  // Evap
    {48, 51},      // GS
    {52, 55, 54},  // Leaf Temp
    {56, 59, 58},  // PN
    {60, 63},      // C Int
    {64, 67},      // ATMP, sent in Log only
}};
static_assert(FieldsFit(kVoqFields, kVoqLogBodyLength));
constexpr std::span<const Field> kVoqTransferFields{kVoqFields.data(), kVoqFields.size() - 1};
static_assert(kVoqTransferFields.back().last < kVoqTransferBodyLength);

// What happens to a line that does not begin with the start character.
enum class MissingStart {
    WrongFormat,
    // A live record may come without its start character.
    WholeLineIsBody,
    // A dump's "Z" end line comes without it; anything else is malformed.
    ZLineIsBody,
    // As ZLineIsBody, but the MAB-6 passes any line beginning with 'Z' on as
    // it is, whatever its length.
    ZLinePassesUnchanged,
};

enum class ProbeRules { None, Wid7, Dyk2 };

struct RecordFormat {
    InstrumentType instrument;
    ConnectionMode mode;
    char start;
    MissingStart missingStart;
    // A body of exactly "Z" ends the dump.
    bool endMarker;
    // A body of the wrong length that begins with 'Z' passes on unchanged.
    bool zBodyPasses;
    int bodyLength;
    std::span<const Field> fields;
    ProbeRules probeRules;
};

// The KOLVA-3 cannot log; its transfer receiver serves both directions.
constexpr RecordFormat kFormats[] = {
    {kKolva3, ConnectionMode::Transfer, '\n', MissingStart::WrongFormat, true, false,
     kKolva3BodyLength, kKolva3Fields, ProbeRules::None},
    {kKolva3, ConnectionMode::Log, '\n', MissingStart::WrongFormat, true, false, kKolva3BodyLength,
     kKolva3Fields, ProbeRules::None},
    {kMab6, ConnectionMode::Transfer, 'R', MissingStart::ZLinePassesUnchanged, true, true,
     kMab6BodyLength, kMab6Fields, ProbeRules::None},
    {kMab6, ConnectionMode::Log, 'M', MissingStart::WholeLineIsBody, false, false, kMab6BodyLength,
     kMab6Fields, ProbeRules::None},
    {kWid7, ConnectionMode::Transfer, 'R', MissingStart::ZLineIsBody, true, true, kWid7BodyLength,
     kWid7Fields, ProbeRules::Wid7},
    {kWid7, ConnectionMode::Log, 'M', MissingStart::WholeLineIsBody, false, false, kWid7BodyLength,
     kWid7Fields, ProbeRules::Wid7},
    {kDyk2, ConnectionMode::Transfer, 'R', MissingStart::ZLineIsBody, true, true, kWid7BodyLength,
     kWid7Fields, ProbeRules::Dyk2},
    {kDyk2, ConnectionMode::Log, 'M', MissingStart::WholeLineIsBody, false, false, kWid7BodyLength,
     kWid7Fields, ProbeRules::Dyk2},
    {kVoq, ConnectionMode::Transfer, ' ', MissingStart::WrongFormat, true, false,
     kVoqTransferBodyLength, kVoqTransferFields, ProbeRules::None},
    {kVoq, ConnectionMode::Log, ' ', MissingStart::WrongFormat, false, false, kVoqLogBodyLength,
     kVoqFields, ProbeRules::None},
};

// Every format has the fields its model's row counts for the direction.
constexpr bool FormatsMatchTheirRows() {
    for (const RecordFormat& format : kFormats) {
        if (static_cast<int>(format.fields.size()) != FieldCount(format.instrument, format.mode)) {
            return false;
        }
    }
    return true;
}
static_assert(FormatsMatchTheirRows());
static_assert(kWid7FieldCount == FieldCount(kWid7, ConnectionMode::Transfer) &&
              kWid7FieldCount == FieldCount(kDyk2, ConnectionMode::Transfer));

constexpr int ColumnCount(std::string_view columnLine) {
    int columns = 1;
    for (const char c : columnLine) {
        columns += c == '\t' ? 1 : 0;
    }
    return columns;
}
static_assert(ColumnCount(kWid7ColumnLine) == kWid7FieldCount,
              "the WID-7 column line names every field of a WID-7 record");

const RecordFormat* FindFormat(InstrumentType instrument, ConnectionMode mode) {
    for (const RecordFormat& format : kFormats) {
        if (format.instrument == instrument && format.mode == mode) {
            return &format;
        }
    }
    return nullptr;
}

// A decimal integer with optional leading spaces and sign and nothing after
// the digits. Values too large for the callers' ranges saturate.
std::optional<int> ParseInteger(std::string_view text) {
    const std::optional<long long> value = SaturatingInteger(text, Blanks::Spaces, 1'000'000'000);
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// An unreadable or out-of-range probe type counts as 0.
int ProbeTypeOf(std::string_view body) {
    const std::optional<int> probe = ParseInteger(body.substr(kProbeTypeFirst, kProbeTypeWidth));
    return probe && *probe >= 0 && *probe <= 99 ? *probe : 0;
}

char SignOfCode(char code) {
    switch (code) {
        case '0':
            return '+';
        case '1':
            return '-';
        default:
            return code;
    }
}

std::string JoinFields(std::string_view body, std::span<const Field> fields, char decimalChar) {
    std::string out;
    out.reserve(body.size() + 3 * fields.size());
    for (const Field& f : fields) {
        if (&f != fields.data()) {
            out += '\t';
        }
        if (f.leading != '\0') {
            out += f.leading;
        }
        if (f.signCodeAt != kNone) {
            out += SignOfCode(body[static_cast<size_t>(f.signCodeAt)]);
        }
        const auto first = static_cast<size_t>(f.first);
        const auto end = static_cast<size_t>(f.last) + 1;
        if (f.decimalAfter == kNone) {
            out.append(body.substr(first, end - first));
        } else {
            const auto split = static_cast<size_t>(f.decimalAfter) + 1;
            out.append(body.substr(first, split - first));
            out += decimalChar;
            out.append(body.substr(split, end - split));
        }
        out.append(f.trailing);
    }
    return out;
}

std::string ConvertWid7Body(std::string_view body, int probe, char decimalChar) {
    std::array<Field, kWid7FieldCount> fields = kWid7Fields;
    for (const ProbeDecimal& rule : kWid7ProbeDecimals) {
        if (rule.probes.Contains(probe)) {
            fields[rule.field].decimalAfter = rule.decimalAfter;
        }
    }
    std::string inputESuffix;
    if (probe == kScaledInputEProbe) {
        const bool inputGIsTen = body.substr(kInputEScaleAt, 2) == "10";
        inputESuffix = FormatText(inputGIsTen ? "0%c0" : "%c0", decimalChar);
        fields[kInputE].trailing = inputESuffix;
    }
    if (kSignedInputFProbes.Contains(probe)) {
        const std::string_view code = body.substr(kInputFSignAt, 2);
        fields[kInputF].leading = code == "00" ? '+' : code == "01" ? '-' : ' ';
    }
    return JoinFields(body, fields, decimalChar);
}

ConvertedRecord Unchanged(std::string_view line, ConnectionResult result) {
    ConvertedRecord record;
    record.text = std::string(line);
    record.result = result;
    record.endMarker = result == ConnectionResult::Success && line == "Z";
    return record;
}

ConvertedRecord EndMarker() {
    ConvertedRecord record;
    record.text = "Z";
    record.endMarker = true;
    return record;
}

bool BeginsWithZ(std::string_view text) {
    return !text.empty() && text.front() == 'Z';
}

ConvertedRecord ConvertWithFormat(const RecordFormat& format, std::string_view line,
                                  RecordContext& context) {
    std::string_view body;
    if (!line.empty() && line.front() == format.start) {
        body = line.substr(1);
    } else {
        switch (format.missingStart) {
            case MissingStart::WrongFormat:
                return Unchanged(line, ConnectionResult::WrongFormat);
            case MissingStart::WholeLineIsBody:
                body = line;
                break;
            case MissingStart::ZLineIsBody:
                if (!BeginsWithZ(line)) {
                    return Unchanged(line, ConnectionResult::WrongFormat);
                }
                body = line;
                break;
            case MissingStart::ZLinePassesUnchanged:
                return Unchanged(line, BeginsWithZ(line) ? ConnectionResult::Success
                                                         : ConnectionResult::WrongFormat);
        }
    }

    if (body.size() != static_cast<size_t>(format.bodyLength)) {
        if (format.endMarker && body == "Z") {
            return EndMarker();
        }
        if (format.zBodyPasses && BeginsWithZ(body)) {
            return Unchanged(line, ConnectionResult::Success);
        }
        return Unchanged(line, ConnectionResult::WrongLength);
    }

    ConvertedRecord record;
    switch (format.probeRules) {
        case ProbeRules::None:
            record.text = JoinFields(body, format.fields, context.decimalChar);
            return record;
        case ProbeRules::Wid7:
            record.probe = ProbeTypeOf(body);
            record.probeChanged =
                context.mode == ConnectionMode::Log && record.probe != context.previousProbe;
            break;
        case ProbeRules::Dyk2:
            record.probe = ProbeTypeOf(body);
            if (record.probe == kPorometerProbe) {
                if (context.previousProbe != kPorometerProbe && context.previousProbe != kNoProbe) {
                    record.markers = kWid7DataEndLine;
                }
            } else if (context.mode == ConnectionMode::Log) {
                record.text = std::string(line);
                record.result = ConnectionResult::PorometerMissing;
                record.wrongInstrument = true;
                return record;
            } else if (context.previousProbe == kPorometerProbe ||
                       context.previousProbe == kNoProbe) {
                record.markers = std::string(kWid7DataStartLine) + std::string(kWid7ColumnLine);
            }
            break;
    }
    context.previousProbe = record.probe;
    record.text = ConvertWid7Body(body, record.probe, context.decimalChar);
    return record;
}

// Without the LUN-3's filler characters, with runs of spaces as one space
// and no white space around it.
std::string CleanLun3Text(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if (c == 'M' || c == '?' || c == '#') {
            continue;
        }
        if (c == ' ' && !clean.empty() && clean.back() == ' ') {
            continue;
        }
        clean += c;
    }
    constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
    const size_t first = clean.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) {
        return std::string();
    }
    return clean.substr(first, clean.find_last_not_of(kWhiteSpace) - first + 1);
}

// The LUN-3 sends its twelve values either space-separated after an 'M' or
// comma-separated without one. Each value becomes one tab-separated column in
// both forms; commas inside the 'M' form are kept.
std::string Lun3Values(std::string_view line) {
    std::string values;
    if (line.find('M') == std::string_view::npos && line.find(',') != std::string_view::npos) {
        size_t start = 0;
        for (;;) {
            const size_t comma = line.find(',', start);
            values += CleanLun3Text(line.substr(start, comma - start));
            if (comma == std::string_view::npos) {
                return values;
            }
            values += '\t';
            start = comma + 1;
        }
    }
    values = CleanLun3Text(line);
    std::replace(values.begin(), values.end(), ' ', '\t');
    return values;
}

}  // namespace

size_t RecordLineLength(InstrumentType instrument, ConnectionMode mode) {
    const RecordFormat* format = FindFormat(instrument, mode);
    return format ? 1 + static_cast<size_t>(format->bodyLength) : 0;
}

ConvertedRecord ConvertRecord(InstrumentType instrument, std::string_view line,
                              RecordContext& context) {
    if (instrument == kLun3 && context.mode == ConnectionMode::Log && context.clock != nullptr) {
        ConvertedRecord record;
        record.text = PrepareLun3(line, *context.clock);
        return record;
    }
    const RecordFormat* format = FindFormat(instrument, context.mode);
    if (format == nullptr) {
        return Unchanged(line, ConnectionResult::NoHandler);
    }
    return ConvertWithFormat(*format, line, context);
}

std::string StripRaw(InstrumentType instrument, std::string_view line) {
    std::string raw(line);
    if (const size_t cr = raw.find('\r'); cr != std::string::npos) {
        raw.erase(cr, 1);
    }
    if (TraitsOf(instrument).rawCopyDropsLf) {
        if (const size_t lf = raw.find('\n'); lf != std::string::npos) {
            raw.erase(lf, 1);
        }
    }
    return raw;
}

std::string PrepareLun3(std::string_view line, const Clock& clock) {
    const LocalDateTime now = clock.Now();
    return FormatText("%02d\t%02d\t%02d\t%02d\t%02d\t", now.day, now.month, now.hour, now.minute,
                      now.second) +
           Lun3Values(line);
}

std::string DiagnosticsDisplayText(std::string_view line) {
    constexpr size_t kLeadLength = 3;  // " D,"
    const size_t afterLf = std::min(line.find_first_not_of('\n'), line.size());
    line.remove_prefix(afterLf);
    const size_t afterCr = std::min(line.find_first_not_of('\r'), line.size());
    line.remove_prefix(afterCr);
    std::string text(line.substr(std::min(kLeadLength, line.size())));
    for (char& c : text) {
        if (c == ',') {
            c = '\t';
        }
    }
    return text;
}

std::string ErrorDisplayText(InstrumentType instrument, std::string_view field) {
    if (instrument != kLun3) {
        const std::optional<int> code = ParseInteger(field);
        if (code && *code >= 0 && *code <= 1000) {
            return VariableCatalogue::ErrorCodeText(instrument, *code);
        }
    }
    return std::string(field);
}

}  // namespace harvold
