#include "graph/record_slots.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "common/numbers.h"
#include "common/split_text.h"
#include "common/word_numbers.h"
#include "instrument/instrument_registry.h"

namespace harvold {
namespace {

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
    // Field i when it is 1 to kWordFieldBytes bytes long: its bytes in the
    // low bytes of `word`, first byte lowest (the bytes above are zero), and
    // its size. Zero for another field, or where a word cannot be loaded.
    [[gnu::always_inline]] size_t Word(size_t i, std::uint64_t& word) const {
        const size_t start = starts[i];
        const size_t size = starts[i + 1] - start - 1;
        if (std::endian::native != std::endian::little || size - 1 >= kWordFieldBytes ||
            line.size() < kWordFieldBytes) {
            return 0;
        }
        // Near the end of the line the word is the line's last bytes, moved
        // down to the field.
        if (start + kWordFieldBytes <= line.size()) {
            std::memcpy(&word, line.data() + start, kWordFieldBytes);
        } else {
            std::memcpy(&word, line.data() + line.size() - kWordFieldBytes, kWordFieldBytes);
            word >>= 8 * (start + kWordFieldBytes - line.size());
        }
        word &= word_field::Low(size);
        return size;
    }
};

template <typename FieldList>
std::string_view FieldAt(const FieldList& fields, int index) {
    return index < 0 ? std::string_view() : fields[static_cast<size_t>(index)];
}

// A field read as one word, for the memo: its bytes, and its size (0 for a
// field that is not read as a word).
struct FieldWord {
    std::uint64_t word = 0;
    size_t size = 0;
    // Whether the memo's entry holds these bytes: one test of the word and the
    // size together. An entry's size is 0 where it holds nothing, which no
    // field matches: a field not read as a word compares as size 9.
    [[gnu::always_inline]] bool Matches(std::uint64_t memoWord, std::uint8_t memoSize) const {
        const std::uint64_t compared = size != 0 ? size : kWordFieldBytes + 1;
        return ((memoWord ^ word) | (memoSize ^ compared)) == 0;
    }
};

template <typename FieldList>
[[gnu::always_inline]] inline FieldWord WordAt(const FieldList& fields, int index) {
    FieldWord word;
    if constexpr (std::is_same_v<FieldList, LineFields>) {
        if (index >= 0) {
            word.size = fields.Word(static_cast<size_t>(index), word.word);
        }
    }
    return word;
}

// ParseIntegerField of field `index` (none for -1).
template <typename FieldList>
[[gnu::always_inline]] inline std::optional<long> IntegerFieldAt(const FieldList& fields, int index,
                                                                 const FieldWord& word) {
    std::uint64_t value = 0;
    if (word.size > 0 && WordDigits(word.word, word.size, value)) {
        return static_cast<long>(value);
    }
    return ParseIntegerField(FieldAt(fields, index));
}

// ReadDecimal of field `index` (0 or more).
template <typename FieldList>
[[gnu::always_inline]] inline bool DecimalFieldAt(const FieldList& fields, int index,
                                                  const FieldWord& word, bool decimalComma,
                                                  double& value) {
    if (word.size > 0 && WordDecimal(word.word, word.size, decimalComma, value)) {
        return true;
    }
    return ReadDecimal(FieldAt(fields, index), decimalComma, value);
}

// Header value I (of kHeaderChecks) into `record`; false when its field is
// no number or out of range. A value the map has no field for is 0.
template <size_t I, typename FieldList>
[[gnu::always_inline]] inline bool ReadHeaderValue(const HeaderMap& map, const FieldList& fields,
                                                   RecordValues& record, RecordParseMemo* memo) {
    constexpr HeaderCheck kCheck = kHeaderChecks[I];
    int& target = record.*kCheck.target;
    const int index = map.*kCheck.field;
    if (index < 0) {
        target = 0;
        return true;
    }
    const FieldWord word = WordAt(fields, index);
    if (memo != nullptr && word.Matches(memo->headerWords[I], memo->headerSizes[I])) {
        target = memo->headerValues[I];
        return true;
    }
    const std::optional<long> value = IntegerFieldAt(fields, index, word);
    if (!value || *value < 0 || *value > kCheck.max) {
        return false;
    }
    target = static_cast<int>(*value);
    if (memo != nullptr) {
        memo->headerWords[I] = word.word;
        memo->headerSizes[I] = static_cast<std::uint8_t>(word.size);
        memo->headerValues[I] = target;
    }
    return true;
}

template <typename FieldList, size_t... I>
[[gnu::always_inline]] inline bool ReadHeaderValues(const HeaderMap& map, const FieldList& fields,
                                                    RecordValues& record, RecordParseMemo* memo,
                                                    std::index_sequence<I...> /*checks*/) {
    return (ReadHeaderValue<I>(map, fields, record, memo) && ...);
}

// The header values in kHeaderChecks order; the first bad one stops.
template <typename FieldList>
bool ParseHeader(const HeaderMap& map, FieldList fields, RecordValues& record,
                 RecordParseMemo* memo = nullptr) {
    static_assert(std::tuple_size_v<decltype(RecordParseMemo::headerWords)> ==
                  kHeaderChecks.size());
    return ReadHeaderValues(map, fields, record, memo,
                            std::make_index_sequence<kHeaderChecks.size()>());
}

// ParseSlots with the decimal sign known when compiled, so that a line of
// points spends nothing on commas.
template <bool kDecimalComma, typename FieldList>
bool ParseSlotsWith(std::span<const SlotRule> rules, FieldList fields, RecordValues& record,
                    RecordParseMemo* memo) {
    constexpr bool decimalComma = kDecimalComma;
    if (rules.size() > kValueSlotCount) {
        memo = nullptr;  // more rules than entries
    }
    for (size_t i = 0; i < rules.size(); ++i) {
        const SlotRule& rule = rules[i];
        float& slot = record.values[static_cast<size_t>(rule.slot)];
        if (rule.field < 0) {
            slot = 0.0f;
            continue;
        }
        const FieldWord word = WordAt(fields, rule.field);
        if (memo != nullptr && word.Matches(memo->slotWords[i], memo->slotSizes[i])) {
            slot = memo->slotValues[i];
            continue;
        }
        double value = 0.0;
        if (!DecimalFieldAt(fields, rule.field, word, decimalComma, value) ||
            !InRange(value, rule.min, rule.max)) {
            return false;
        }
        slot = static_cast<float>(value);
        if (memo != nullptr) {
            memo->slotWords[i] = word.word;
            memo->slotSizes[i] = static_cast<std::uint8_t>(word.size);
            memo->slotValues[i] = slot;
        }
    }
    return true;
}

template <typename FieldList>
bool ParseSlots(std::span<const SlotRule> rules, FieldList fields, bool decimalComma,
                RecordValues& record, RecordParseMemo* memo = nullptr) {
    return decimalComma ? ParseSlotsWith<true>(rules, fields, record, memo)
                        : ParseSlotsWith<false>(rules, fields, record, memo);
}

// A registered model's slot map for the records of a line, and the number of
// fields those records have; no map for an unknown id. The log flag selects
// the live map. Looked up once per line, from the model's profile.
struct LineMap {
    const SlotMap* map = nullptr;
    size_t fields = 0;
};

LineMap MapOf(InstrumentType instrument, int logFlag) {
    // The lines of a file come from one model: the map found last on this
    // thread is kept. A registered model's profile stays as it is.
    thread_local InstrumentType lastInstrument = kNoInstrument;
    thread_local int lastLogFlag = 0;
    thread_local LineMap last;
    if (instrument == lastInstrument && logFlag == lastLogFlag && last.map != nullptr) {
        return last;
    }
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr) {
        return {};
    }
    const SlotMap* map = logFlag == 1 ? profile->liveSlotMap : profile->slotMap;
    const int fields = map->mode == ConnectionMode::Transfer ? profile->traits.transferFields
                                                             : profile->traits.logFields;
    lastInstrument = instrument;
    lastLogFlag = logFlag;
    last = {map, static_cast<size_t>(fields)};
    return last;
}

template <typename FieldList>
bool ParseMappedFields(const SlotMap& map, FieldList fields, bool decimalComma,
                       RecordValues& record, RecordParseMemo* memo = nullptr) {
    if (!ParseHeader(map.header, fields, record, memo) && map.headerFailureFails) {
        return false;
    }
    return ParseSlots(map.slots, fields, decimalComma, record, memo);
}

// The map of the instrument's records. A memo finds it once for the
// instrument and log flag it reads, and is made ready for the lines of that
// map, forgetting what another map or another decimal sign read.
const SlotMap* MapFor(InstrumentType instrument, int logFlag, bool decimalComma,
                      RecordParseMemo* memo) {
    if (memo == nullptr) {
        return MapOf(instrument, logFlag).map;
    }
    if (memo->map == nullptr || memo->instrument != instrument || memo->logFlag != logFlag ||
        memo->decimalComma != decimalComma) {
        const LineMap lineMap = MapOf(instrument, logFlag);
        if (memo->map != lineMap.map || memo->decimalComma != decimalComma) {
            *memo = RecordParseMemo{};
            memo->map = lineMap.map;
            memo->decimalComma = decimalComma;
        }
        memo->instrument = instrument;
        memo->logFlag = logFlag;
    }
    return memo->map;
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
    const LineMap lineMap = MapOf(instrument, logFlag);
    if (lineMap.map == nullptr || fields.size() != lineMap.fields) {
        return false;
    }
    return ParseMappedFields(*lineMap.map, std::span<const std::string_view>(fields), false,
                             record);
}

std::size_t RecordLineFields(InstrumentType instrument, int logFlag) {
    return MapOf(instrument, logFlag).fields;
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
    const LineMap lineMap = MapOf(instrument, logFlag);
    if (lineMap.map == nullptr || line.empty() ||
        line.size() >= std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    const size_t expected = lineMap.fields;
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
                        const RecordLineCuts& cuts, bool decimalComma, RecordValues& record,
                        RecordParseMemo* memo) {
    const SlotMap* map = cuts.whole ? MapFor(instrument, logFlag, decimalComma, memo) : nullptr;
    if (map == nullptr) {
        return false;
    }
    return ParseMappedFields(*map, LineFields{line, cuts.starts.data()}, decimalComma, record,
                             memo);
}

bool ParseWholeCutRecordLine(InstrumentType instrument, int logFlag, std::string_view line,
                             const RecordLineCuts& cuts, bool decimalComma, RecordValues& values,
                             RecordParseMemo* memo) {
    const SlotMap* map = cuts.whole ? MapFor(instrument, logFlag, decimalComma, memo) : nullptr;
    if (map == nullptr) {
        return false;
    }
    const LineFields fields{line, cuts.starts.data()};
    return ParseHeader(map->header, fields, values, memo) &&
           ParseSlots(map->slots, fields, decimalComma, values, memo);
}

void StoreWholeRecord(InstrumentType instrument, int logFlag, const RecordValues& values,
                      RecordValues& record) {
    for (const HeaderCheck& check : kHeaderChecks) {
        record.*check.target = values.*check.target;
    }
    const SlotMap* map = MapOf(instrument, logFlag).map;
    if (map == nullptr) {
        return;
    }
    for (const SlotRule& rule : map->slots) {
        const auto slot = static_cast<size_t>(rule.slot);
        record.values[slot] = values.values[slot];
    }
}

bool ParseRecordLine(InstrumentType instrument, int logFlag, std::string_view line,
                     bool decimalComma, RecordValues& record, RecordParseMemo* memo) {
    RecordLineCuts cuts;
    CutRecordLine(instrument, logFlag, line, cuts);
    return ParseCutRecordLine(instrument, logFlag, line, cuts, decimalComma, record, memo);
}

}  // namespace harvold
