#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "instrument/instrument_catalogue.h"
#include "instrument/instrument_traits.h"
#include "instrument/record_layout.h"
#include "instrument/variable_catalogue.h"

// How a converted record line (tab-separated text) becomes the live display's
// date, counters and sixteen value slots.

namespace harvold {

struct SlotMap;

inline constexpr int kValueSlotCount = VariableCatalogue::kSlotCount;
// A trace or variable index that names no slot.
inline constexpr int kNoSlot = VariableCatalogue::kNoVariable;

struct RecordValues {
    int channel = 0;
    int plot = 0;
    int recordNo = 0;
    int day = 0;
    int month = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::array<float, kValueSlotCount> values{};

    bool operator==(const RecordValues&) const = default;
};

// Cut at every tab: adjacent tabs give an empty field, a trailing tab an empty
// last field, and an empty line no field at all.
std::vector<std::string_view> SplitFields(std::string_view line);

// Base-10 integer or decimal number; leading white space allowed, the whole
// field consumed, an empty field reads as 0. Independent of the C locale.
// The decimal is the nearest double to the field's value, as strtod reads it
// in the C locale. With `decimalComma` a ',' reads as the decimal point too.
std::optional<long> ParseIntegerField(std::string_view field);
std::optional<double> ParseDecimalField(std::string_view field, bool decimalComma = false);

// Applies the instrument's slot map to the fields. Fields are taken in map
// order and the first bad one stops the parse; what was stored before it stays
// stored, so `record` is updated in place. `logFlag` selects the live slot
// map of a Log. Returns whether the whole record parsed; false for an unknown
// instrument or a wrong number of fields, which store nothing.
bool ParseRecordFields(InstrumentType instrument, int logFlag,
                       const std::vector<std::string_view>& fields, RecordValues& record);

// What one reader of record lines remembers of the lines it read: for each
// header value and slot rule of the map, the bytes of its field (up to eight,
// first byte lowest) in the last line where it read well, their number (0:
// nothing remembered) and the value read. A field whose bytes are the same
// reads the same, so it is not read again: most fields of a log repeat from
// one record to the next. The map is found once for the instrument and log
// flag the memo last read. A memo serves one thread.
struct RecordParseMemo {
    const SlotMap* map = nullptr;  // the map the entries were read with
    InstrumentType instrument = kNoInstrument;
    int logFlag = 0;
    bool decimalComma = false;
    std::array<std::uint64_t, 8> headerWords{};
    std::array<std::uint8_t, 8> headerSizes{};
    std::array<int, 8> headerValues{};
    std::array<std::uint64_t, kValueSlotCount> slotWords{};
    std::array<std::uint8_t, kValueSlotCount> slotSizes{};
    std::array<float, kValueSlotCount> slotValues{};
};

// ParseRecordFields over SplitFields(line), with the same result and the same
// values stored, without a field list: this runs for every record of a file
// read back. With `decimalComma` every ',' of the line reads as '.', as where
// the file was written with a decimal comma. A memo, when given, spares the
// reading of fields that repeat; the result is the same.
bool ParseRecordLine(InstrumentType instrument, int logFlag, std::string_view line,
                     bool decimalComma, RecordValues& record, RecordParseMemo* memo = nullptr);

// The most fields a record line of any model has.
inline constexpr std::size_t kMostLineFields = static_cast<std::size_t>(kMostRecordFields);

// A record line cut at its tabs: field i starts at starts[i] and ends at the
// tab (or line end) before starts[i + 1]. `whole` is false for a line that
// has not the instrument's number of fields; nothing else is set then.
struct RecordLineCuts {
    bool whole = false;
    std::array<std::uint32_t, kMostLineFields + 1> starts{};
};

// The number of fields of a record line of the model in the log (`logFlag`
// 1) or transfer layout, as CutRecordLine cuts it whole; 0 for an unknown
// model.
std::size_t RecordLineFields(InstrumentType instrument, int logFlag);

// ParseRecordLine in two steps, which may run on two threads: cutting the
// line, then reading the fields of the same line.
void CutRecordLine(InstrumentType instrument, int logFlag, std::string_view line,
                   RecordLineCuts& cuts);
// CutRecordLine for a line whose tabs are known: `tabs` holds the offset of
// every tab of the line, in order.
void CutRecordLineAt(InstrumentType instrument, int logFlag, std::string_view line,
                     std::span<const std::uint32_t> tabs, RecordLineCuts& cuts);
bool ParseCutRecordLine(InstrumentType instrument, int logFlag, std::string_view line,
                        const RecordLineCuts& cuts, bool decimalComma, RecordValues& record,
                        RecordParseMemo* memo = nullptr);

// ParseCutRecordLine for a line whose every value reads, the date and
// counters included, so that what it stores does not depend on the record
// before: true with those values in `values`. False otherwise, with `values`
// in any state: the line is then parsed over the record before. This lets the
// numbers of some lines be read apart from the record they follow.
bool ParseWholeCutRecordLine(InstrumentType instrument, int logFlag, std::string_view line,
                             const RecordLineCuts& cuts, bool decimalComma, RecordValues& values,
                             RecordParseMemo* memo = nullptr);
// Stores what ParseWholeCutRecordLine read into `values` over `record`, as
// ParseCutRecordLine would have stored it.
void StoreWholeRecord(InstrumentType instrument, int logFlag, const RecordValues& values,
                      RecordValues& record);

}  // namespace harvold
