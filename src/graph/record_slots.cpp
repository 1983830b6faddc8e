#include "graph/record_slots.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "common/numbers.h"
#include "common/split_text.h"
#include "instrument/instrument_traits.h"

namespace harvold {
namespace {

// Where each common header value sits in an instrument's record; -1 = the
// record has no such field, which reads as an empty field (0).
struct HeaderMap {
    int channel;
    int plot;
    int recordNo;
    int day;
    int month;
    int hour;
    int minute;
    int second;
};

// Header values in the order they are checked, with their upper bounds.
struct HeaderCheck {
    int HeaderMap::*field;
    int RecordValues::*target;
    int max;
};

constexpr std::array kHeaderChecks{
    HeaderCheck{&HeaderMap::channel, &RecordValues::channel, 9999},
    HeaderCheck{&HeaderMap::plot, &RecordValues::plot, 9999},
    HeaderCheck{&HeaderMap::recordNo, &RecordValues::recordNo, 9999},
    HeaderCheck{&HeaderMap::day, &RecordValues::day, 31},
    HeaderCheck{&HeaderMap::month, &RecordValues::month, 12},
    HeaderCheck{&HeaderMap::hour, &RecordValues::hour, 24},
    HeaderCheck{&HeaderMap::minute, &RecordValues::minute, 60},
    HeaderCheck{&HeaderMap::second, &RecordValues::second, 60},
};

// One value slot: filled from a field within [min, max], or zeroed (field -1).
struct SlotRule {
    int slot;
    int field;
    double min;
    double max;
};

constexpr SlotRule Field(int slot, int field, double bound) {
    return {slot, field, -bound, bound};
}
constexpr SlotRule Positive(int slot, int field, double max) {
    return {slot, field, 0.0, max};
}
constexpr SlotRule Zero(int slot) {
    return {slot, -1, 0.0, 0.0};
}

constexpr HeaderMap kCountedHeader{-1, 0, 1, 2, 3, 4, 5, -1};

constexpr std::array kKolva3Slots{
    Field(0, 6, 999999),  Field(1, 7, 999999),  Positive(4, 8, 99999), Field(2, 9, 999999),
    Field(3, 10, 999999), Field(5, 11, 999999), Field(6, 12, 99999),   Positive(7, 13, 99999),
    Field(8, 14, 99999),  Positive(9, 16, 10),  Positive(10, 17, 100), Field(11, 18, 99999),
    Field(12, 19, 9999),
};

constexpr std::array kVoqSlots{
    Field(0, 6, 999999),   Field(1, 7, 999999),
    Positive(4, 8, 99999), Field(2, 9, 999999),
    Field(3, 10, 999999),  Field(5, 11, 999999),
    Field(6, 12, 99999),   Positive(7, 13, 99999),
    Field(8, 14, 99999),   Zero(9),
    Positive(10, 16, 100), Field(11, 17, 99999),
    Field(12, 18, 9999),
};

constexpr std::array kVoqLiveSlots{
    Field(0, 6, 999999),   Field(1, 7, 999999),
    Positive(4, 8, 99999), Field(2, 9, 999999),
    Field(3, 10, 999999),  Field(5, 11, 999999),
    Field(6, 12, 99999),   Positive(7, 13, 99999),
    Field(8, 14, 99999),   Zero(9),
    Positive(10, 16, 100), Field(11, 17, 99999),
    Field(12, 18, 9999),   Positive(14, 19, 2000),
};

// The WID-7 and the DYK-2 that rides on it share one layout.
constexpr std::array kWid7Slots{
    Field(0, 6, 999999),  Zero(1),
    Field(2, 7, 9999),    Zero(3),
    Field(5, 8, 9999),    Field(6, 9, 99999),
    Field(7, 10, 99999),  Field(8, 11, 99999),
    Field(9, 12, 99999),  Field(10, 13, 99999),
    Field(11, 14, 99999), Field(12, 15, 99999),
    Field(13, 16, 99999), Field(14, 17, 99999),
    Positive(15, 18, 99),
};

constexpr std::array kMab6Slots{
    Field(0, 7, 999999),
    Zero(1),
    Field(2, 8, 999999),
    Zero(3),
    Field(5, 9, 99.9),
    Field(6, 10, 99999),
    Field(7, 11, 99999),
    Field(8, 12, 99999),
    Field(9, 13, 99999),
    Field(10, 14, 99999),
    Zero(11),
    Zero(12),
    Zero(13),
    Field(14, 15, 99999),
    Positive(15, 16, 99),
};

constexpr std::array kLun3Slots{
    Field(0, 5, 99999),  Field(1, 6, 99999),  Field(2, 7, 99999),   Field(3, 8, 99999),
    Field(4, 9, 99999),  Field(5, 10, 99999), Field(6, 11, 99999),  Field(7, 12, 99999),
    Field(8, 13, 99999), Field(9, 14, 99999), Field(10, 15, 99999), Positive(14, 16, 99999),
};

struct SlotMap {
    // The direction whose records the map reads; they have that many fields.
    ConnectionMode mode;
    HeaderMap header;
    // A bad header field fails the whole record instead of only the date.
    bool headerFailureFails;
    std::span<const SlotRule> slots;
};

// Indexed by InstrumentType; the VOQ's live layout is the extra row at the end.
constexpr auto kSlotMaps = std::to_array<SlotMap>({
    {ConnectionMode::Transfer, kCountedHeader, false, kKolva3Slots},
    {ConnectionMode::Transfer, {0, 1, 2, 3, 4, 5, 6, -1}, false, kMab6Slots},
    {ConnectionMode::Transfer, kCountedHeader, false, kWid7Slots},
    {ConnectionMode::Transfer, kCountedHeader, false, kVoqSlots},
    {ConnectionMode::Log, {-1, -1, -1, 0, 1, 2, 3, 4}, true, kLun3Slots},
    {ConnectionMode::Transfer, kCountedHeader, false, kWid7Slots},
    {ConnectionMode::Log, kCountedHeader, false, kVoqLiveSlots},
});
static_assert(kSlotMaps.size() == kInstrumentCount + 1,
              "one map per model, then the VOQ's live one");
constexpr int kVoqLiveMap = kInstrumentCount;

// Every field a map reads lies within its records.
constexpr bool MapsReadWithinTheirRecords() {
    for (size_t i = 0; i < kSlotMaps.size(); ++i) {
        const SlotMap& map = kSlotMaps[i];
        const InstrumentType model =
            i == static_cast<size_t>(kVoqLiveMap) ? kVoq : kAllInstruments[i];
        const int count = FieldCount(model, map.mode);
        if (count == 0) {
            return false;
        }
        for (const SlotRule& rule : map.slots) {
            if (rule.field >= count) {
                return false;
            }
        }
        for (const int field :
             {map.header.channel, map.header.plot, map.header.recordNo, map.header.day,
              map.header.month, map.header.hour, map.header.minute, map.header.second}) {
            if (field >= count) {
                return false;
            }
        }
    }
    return true;
}
static_assert(MapsReadWithinTheirRecords());

bool InRange(double value, double min, double max) {
    return value >= min && value <= max;
}

bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// A decimal field in any other form, read by the library.
std::optional<double> GeneralDecimal(std::string_view field, bool decimalComma) {
    if (!decimalComma || field.find(',') == std::string_view::npos) {
        return WholeDecimal(field);
    }
    std::string pointed(field);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    return WholeDecimal(pointed);
}

// ParseDecimalField's result into `value`; false when the field is no number.
inline bool ReadDecimal(std::string_view field, bool decimalComma, double& value) {
    if (field.empty()) {
        value = 0.0;
        return true;
    }
    if (PlainDecimal(field, decimalComma, value)) {
        return true;
    }
    const std::optional<double> general = GeneralDecimal(field, decimalComma);
    value = general.value_or(0.0);
    return general.has_value();
}

// The fields of a line cut at its tabs: field i runs from starts[i] up to the
// tab before starts[i + 1].
struct LineFields {
    std::string_view line;
    const std::uint32_t* starts;
    std::string_view operator[](size_t i) const {
        return line.substr(starts[i], starts[i + 1] - starts[i] - 1);
    }
};

template <typename FieldList>
std::string_view FieldAt(const FieldList& fields, int index) {
    return index < 0 ? std::string_view() : fields[static_cast<size_t>(index)];
}

template <typename FieldList>
bool ParseHeader(const HeaderMap& map, const FieldList& fields, RecordValues& record) {
    for (const HeaderCheck& check : kHeaderChecks) {
        const std::optional<long> value = ParseIntegerField(FieldAt(fields, map.*check.field));
        if (!value || *value < 0 || *value > check.max) {
            return false;
        }
        record.*check.target = static_cast<int>(*value);
    }
    return true;
}

template <typename FieldList>
bool ParseSlots(std::span<const SlotRule> rules, const FieldList& fields, bool decimalComma,
                RecordValues& record) {
    for (const SlotRule& rule : rules) {
        float& slot = record.values[static_cast<size_t>(rule.slot)];
        if (rule.field < 0) {
            slot = 0.0f;
            continue;
        }
        double value = 0.0;
        if (!ReadDecimal(FieldAt(fields, rule.field), decimalComma, value) ||
            !InRange(value, rule.min, rule.max)) {
            return false;
        }
        slot = static_cast<float>(value);
    }
    return true;
}

const SlotMap& MapOf(InstrumentType instrument, int logFlag) {
    return kSlotMaps[instrument == kVoq && logFlag == 1 ? static_cast<size_t>(kVoqLiveMap)
                                                        : ModelIndex(instrument)];
}

template <typename FieldList>
bool ParseMappedFields(const SlotMap& map, const FieldList& fields, bool decimalComma,
                       RecordValues& record) {
    if (!ParseHeader(map.header, fields, record) && map.headerFailureFails) {
        return false;
    }
    return ParseSlots(map.slots, fields, decimalComma, record);
}

}  // namespace

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    if (line.empty()) {
        return fields;
    }
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string_view::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// A field is read whole: empty reads as 0, anything left over fails.
std::optional<long> ParseIntegerField(std::string_view field) {
    if (field.empty()) {
        return 0;
    }
    // Plain digits that cannot overflow are read here.
    if (field.size() < kPlainDecimalDigits &&
        std::all_of(field.begin(), field.end(), [](char c) { return IsDigit(c); })) {
        long value = 0;
        for (const char c : field) {
            value = value * 10 + (c - '0');
        }
        return value;
    }
    const std::optional<long long> value = WholeInteger(field, Blanks::WhiteSpace);
    return value ? std::optional<long>(*value) : std::nullopt;
}

std::optional<double> ParseDecimalField(std::string_view field, bool decimalComma) {
    double value = 0.0;
    return ReadDecimal(field, decimalComma, value) ? std::optional<double>(value) : std::nullopt;
}

bool ParseRecordFields(InstrumentType instrument, int logFlag,
                       const std::vector<std::string_view>& fields, RecordValues& record) {
    if (!IsKnownInstrument(instrument)) {
        return false;
    }
    const SlotMap& map = MapOf(instrument, logFlag);
    if (fields.size() != static_cast<size_t>(FieldCount(instrument, map.mode))) {
        return false;
    }
    return ParseMappedFields(map, fields, false, record);
}

void CutRecordLine(InstrumentType instrument, int logFlag, std::string_view line,
                   RecordLineCuts& cuts) {
    cuts.whole = false;
    if (line.size() >= std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    std::array<std::uint32_t, kMostRecordFields + kTabScanSpare> tabs;
    const size_t count = FindTabs(line, tabs.data(), kMostRecordFields);
    if (count <= kMostRecordFields) {
        CutRecordLineAt(instrument, logFlag, line, std::span(tabs.data(), count), cuts);
    }
}

void CutRecordLineAt(InstrumentType instrument, int logFlag, std::string_view line,
                     std::span<const std::uint32_t> tabs, RecordLineCuts& cuts) {
    cuts.whole = false;
    // An empty line has no field at all.
    if (!IsKnownInstrument(instrument) || line.empty() ||
        line.size() >= std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    const auto expected =
        static_cast<size_t>(FieldCount(instrument, MapOf(instrument, logFlag).mode));
    if (tabs.size() + 1 != expected) {
        return;
    }
    cuts.starts[0] = 0;
    for (size_t i = 0; i < tabs.size(); ++i) {
        cuts.starts[i + 1] = tabs[i] + 1;
    }
    cuts.starts[expected] = static_cast<std::uint32_t>(line.size() + 1);
    cuts.whole = true;
}

bool ParseCutRecordLine(InstrumentType instrument, int logFlag, std::string_view line,
                        const RecordLineCuts& cuts, bool decimalComma, RecordValues& record) {
    if (!cuts.whole || !IsKnownInstrument(instrument)) {
        return false;
    }
    return ParseMappedFields(MapOf(instrument, logFlag), LineFields{line, cuts.starts.data()},
                             decimalComma, record);
}

bool ParseWholeCutRecordLine(InstrumentType instrument, int logFlag, std::string_view line,
                             const RecordLineCuts& cuts, bool decimalComma, RecordValues& values) {
    if (!cuts.whole || !IsKnownInstrument(instrument)) {
        return false;
    }
    const SlotMap& map = MapOf(instrument, logFlag);
    const LineFields fields{line, cuts.starts.data()};
    return ParseHeader(map.header, fields, values) &&
           ParseSlots(map.slots, fields, decimalComma, values);
}

void StoreWholeRecord(InstrumentType instrument, int logFlag, const RecordValues& values,
                      RecordValues& record) {
    for (const HeaderCheck& check : kHeaderChecks) {
        record.*check.target = values.*check.target;
    }
    for (const SlotRule& rule : MapOf(instrument, logFlag).slots) {
        const auto slot = static_cast<size_t>(rule.slot);
        record.values[slot] = values.values[slot];
    }
}

bool ParseRecordLine(InstrumentType instrument, int logFlag, std::string_view line,
                     bool decimalComma, RecordValues& record) {
    RecordLineCuts cuts;
    CutRecordLine(instrument, logFlag, line, cuts);
    return ParseCutRecordLine(instrument, logFlag, line, cuts, decimalComma, record);
}

}  // namespace harvold
