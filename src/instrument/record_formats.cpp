/*
 * Turns received instrument lines into tab-separated data-file records, using the record layouts
 * of each registered model's profile. ConvertRecord picks the model's log or transfer layout, or,
 * for a profile that stamps the clock in a Log with a clock given, the PrepareLun3 path that
 * prefixes local date and time. ConvertWithFormat then checks the start character and body length
 * and cuts the body into fields through JoinFields, with probe rules changing decimal places,
 * Input E's suffix and Input F's sign per probe type. RecordContext carries previousProbe from one
 * call to the next, so records must be converted in arrival order. The remaining functions build
 * raw copies and the display texts of diagnostics and error lines.
 */
#include "instrument/record_formats.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <span>

#include "common/numbers.h"
#include "common/text_format.h"
#include "instrument/instrument_registry.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

constexpr int kNone = kNoPosition;

// The fields of a record under probe rules, in layout order.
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
// Adding a field to the enum without changing kProbeRecordFields, or the reverse, stops
// compilation.
static_assert(kWid7FieldCount == kProbeRecordFields);

// Offsets into the body, the line without its start character; the probe type is body characters
// 58 and 59.
constexpr int kProbeTypeFirst = 58;
constexpr int kProbeTypeWidth = 2;

// Twelve flags cover probe types 0 to 11; Contains is false for any other number, so probe types
// 12 to 99 match no rule.
struct ProbeSet {
    std::array<bool, 12> has{};
    bool Contains(int probe) const {
        return probe >= 0 && probe < static_cast<int>(has.size()) && has[probe];
    }
};

// Each listed probe must lie in 0..11 to index has.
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

// For a listed probe, the field gets a decimal point after this body offset. With probe 7, for
// example, Inputs B, C, D and E are split after offsets 32, 36, 40 and 44.
constexpr ProbeDecimal kWid7ProbeDecimals[] = {
    {kInputA, Probes({9}), 27},
    {kInputB, Probes({1, 2, 3, 4, 7, 8, 9}), 32},
    {kInputC, Probes({1, 2, 3, 4, 7, 8, 9, 11}), 36},
    {kInputD, Probes({7}), 40},
    {kInputE, Probes({7}), 44},
    {kInputF, Probes({8, 11}), 47},
};

}  // namespace

// False unless the layout has all 19 fields and every rule's offset lies inside its field.
bool ProbeDecimalsFit(std::span<const Field> fields) {
    if (fields.size() != static_cast<size_t>(kWid7FieldCount)) {
        return false;
    }
    return std::all_of(std::begin(kWid7ProbeDecimals), std::end(kWid7ProbeDecimals),
                       [&](const ProbeDecimal& rule) {
                           const Field& f = fields[static_cast<size_t>(rule.field)];
                           // The offset must come before the field's last character, so at least
                           // one digit follows the decimal point.
                           return rule.decimalAfter >= f.first && rule.decimalAfter < f.last;
                       });
}

namespace {

// Probe type 11: Input E is followed by a zero decimal, with a further zero
// before it when Input G is "10".
constexpr int kScaledInputEProbe = 11;
// Body offset of the two characters of Input G that are compared with "10".
constexpr int kInputEScaleAt = 50;

// Probe types 8 and 11 send Input F without a sign; Input H carries it.
constexpr ProbeSet kSignedInputFProbes = Probes({8, 11});
// Body offset of the two-character sign code: "00" gives '+', "01" gives '-', anything else a
// space.
constexpr int kInputFSignAt = 52;

// One more than the tab count: "a\tb\tc" gives 3.
constexpr int ColumnCount(std::string_view columnLine) {
    int columns = 1;
    for (const char c : columnLine) {
        columns += c == '\t' ? 1 : 0;
    }
    return columns;
}
static_assert(ColumnCount(kWid7ColumnLine) == kWid7FieldCount,
              "the WID-7 column line names every field of a WID-7 record");

// Null for an unregistered model or a direction the model has no layout for.
const RecordLayout* FindLayout(InstrumentType instrument, ConnectionMode mode) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr) {
        return nullptr;
    }
    return mode == ConnectionMode::Transfer ? profile->transferLayout : profile->logLayout;
}

// A decimal integer with optional leading spaces and sign and nothing after
// the digits. Values too large for the callers' ranges saturate.
std::optional<int> ParseInteger(std::string_view text) {
    // The bound of 1,000,000,000 keeps the value within int for the cast below.
    const std::optional<long long> value = SaturatingInteger(text, Blanks::Spaces, 1'000'000'000);
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// An unreadable or out-of-range probe type counts as 0.
int ProbeTypeOf(std::string_view body) {
    // Reads body characters 58..59, so the body must be at least 60 characters; it is only called
    // after the body length has matched.
    const std::optional<int> probe = ParseInteger(body.substr(kProbeTypeFirst, kProbeTypeWidth));
    return probe && *probe >= 0 && *probe <= 99 ? *probe : 0;
}

// Any code other than '0' or '1' is copied as it stands.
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

// Each field becomes leading character, sign, body characters first..last inclusive, then trailing
// text. With first 30, last 33 and decimalAfter 32 it gives body[30..32], the decimal character,
// then body[33].
std::string JoinFields(std::string_view body, std::span<const Field> fields, char decimalChar) {
    std::string out;
    out.reserve(body.size() + 3 * fields.size());
    for (const Field& f : fields) {
        // A tab goes before every field but the first, found by its address.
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

std::string ConvertWid7Body(std::string_view body, std::span<const Field> layoutFields, int probe,
                            char decimalChar) {
    // The per-probe changes go to a local copy, so the shared layout keeps its defaults for the
    // next record. layoutFields must hold at least 19 fields.
    std::array<Field, kWid7FieldCount> fields{};
    std::copy_n(layoutFields.begin(), fields.size(), fields.begin());
    for (const ProbeDecimal& rule : kWid7ProbeDecimals) {
        if (rule.probes.Contains(probe)) {
            fields[rule.field].decimalAfter = rule.decimalAfter;
        }
    }
    std::string inputESuffix;
    if (probe == kScaledInputEProbe) {
        const bool inputGIsTen = body.substr(kInputEScaleAt, 2) == "10";
        // With decimal character ',' and Input G "10", Input E ends in "0,0"; otherwise it ends in
        // ",0".
        inputESuffix = FormatText(inputGIsTen ? "0%c0" : "%c0", decimalChar);
        fields[kInputE].trailing = inputESuffix;
    }
    if (kSignedInputFProbes.Contains(probe)) {
        const std::string_view code = body.substr(kInputFSignAt, 2);
        fields[kInputF].leading = code == "00" ? '+' : code == "01" ? '-' : ' ';
    }
    return JoinFields(body, fields, decimalChar);
}

// The line passes as it is; it counts as the end marker only when the result is Success and the
// line is exactly "Z".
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

ConvertedRecord ConvertWithFormat(const RecordLayout& format, std::string_view line,
                                  RecordContext& context) {
    std::string_view body;
    if (!line.empty() && line.front() == format.start) {
        body = line.substr(1);
    } else {
        // A line without the start character is refused, read whole as the body, accepted only
        // when it begins with 'Z', or passed on unchanged, as the layout says.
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

    // On a length mismatch, a body of exactly "Z" is the end marker where the layout has one; with
    // zBodyPasses any body beginning with 'Z' passes; anything else is WrongLength.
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
            // No probe rules: previousProbe is left as it is.
            record.text = JoinFields(body, format.fields, context.decimalChar);
            return record;
        case ProbeRules::Wid7:
            record.probe = ProbeTypeOf(body);
            // A probe change is only reported during a Log.
            record.probeChanged =
                context.mode == ConnectionMode::Log && record.probe != context.previousProbe;
            break;
        case ProbeRules::Dyk2:
            record.probe = ProbeTypeOf(body);
            // A porometer record that follows a record of another probe gets the WID-7 block's end
            // line; kNoProbe before it means no record yet, so no line.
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
    // Only records that pass the probe checks update previousProbe.
    context.previousProbe = record.probe;
    record.text = ConvertWid7Body(body, format.fields, record.probe, context.decimalChar);
    return record;
}

// Without the LUN-3's filler characters, with runs of spaces as one space
// and no white space around it.
std::string CleanLun3Text(std::string_view text) {
    // Drops 'M', '?' and '#', folds runs of spaces and trims white space: " M 12  3#" gives "12
    // 3".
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
    // The comma form is only taken when the line has no 'M' and at least one comma; "1.2, 3.4"
    // gives "1.2\t3.4".
    if (line.find('M') == std::string_view::npos && line.find(',') != std::string_view::npos) {
        size_t start = 0;
        for (;;) {
            const size_t comma = line.find(',', start);
            // When no comma is left, comma is npos and substr takes the rest of the line.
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

// The start character plus the body; 0 when the model has no layout for this direction.
size_t RecordLineLength(InstrumentType instrument, ConnectionMode mode) {
    const RecordLayout* layout = FindLayout(instrument, mode);
    return layout ? 1 + static_cast<size_t>(layout->bodyLength) : 0;
}

ConvertedRecord ConvertRecord(InstrumentType instrument, std::string_view line,
                              RecordContext& context) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    // The clock-stamped form only applies to a Log with a clock; otherwise the line goes through
    // the log layout like any other.
    if (profile != nullptr && profile->logStampsClock && context.mode == ConnectionMode::Log &&
        context.clock != nullptr) {
        ConvertedRecord record;
        record.text = PrepareLun3(line, *context.clock);
        return record;
    }
    const RecordLayout* layout = profile == nullptr ? nullptr
                                 : context.mode == ConnectionMode::Transfer
                                     ? profile->transferLayout
                                     : profile->logLayout;
    if (layout == nullptr) {
        return Unchanged(line, ConnectionResult::NoHandler);
    }
    return ConvertWithFormat(*layout, line, context);
}

std::string StripRaw(InstrumentType instrument, std::string_view line) {
    std::string raw(line);
    // Only the first CR is removed, and the first LF only where the model's trait asks for it.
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
    // Day, month, hour, minute and second as two digits, each followed by a tab: 5 March at
    // 09:07:03 gives "05\t03\t09\t07\t03\t".
    return FormatText("%02d\t%02d\t%02d\t%02d\t%02d\t", now.day, now.month, now.hour, now.minute,
                      now.second) +
           Lun3Values(line);
}

std::string DiagnosticsDisplayText(std::string_view line) {
    constexpr size_t kLeadLength = 3;  // " D,"
    // A line of only LFs gives npos, which min turns into the whole length, leaving an empty view.
    const size_t afterLf = std::min(line.find_first_not_of('\n'), line.size());
    line.remove_prefix(afterLf);
    const size_t afterCr = std::min(line.find_first_not_of('\r'), line.size());
    line.remove_prefix(afterCr);
    // A line shorter than the lead gives empty text.
    std::string text(line.substr(std::min(kLeadLength, line.size())));
    for (char& c : text) {
        if (c == ',') {
            c = '\t';
        }
    }
    return text;
}

std::string ErrorDisplayText(InstrumentType instrument, std::string_view field) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    // Unregistered models and models without text errors take the numeric path; a code from 0 to
    // 1000 becomes the catalogue text, and any other field is shown as received.
    if (profile == nullptr || !profile->errorsAreTexts) {
        const std::optional<int> code = ParseInteger(field);
        if (code && *code >= 0 && *code <= 1000) {
            return VariableCatalogue::ErrorCodeText(instrument, *code);
        }
    }
    return std::string(field);
}

}  // namespace harvold
