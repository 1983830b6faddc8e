#pragma once

#include <array>
#include <span>
#include <string_view>

#include "instrument/instrument_catalogue.h"

// How a model's record line (tab-separated fields) fills the live display's
// date, counters and value slots. Plain data, part of each model's profile.

namespace harvold {

// Where each common header value sits in a record; -1 = the record has no such
// field, which reads as an empty field (0).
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

// One value slot: filled from a field within [min, max], or zeroed (field -1).
struct SlotRule {
    int slot;
    int field;
    double min;
    double max;
};

constexpr SlotRule SlotFrom(int slot, int field, double bound) {
    return {slot, field, -bound, bound};
}
constexpr SlotRule PositiveSlotFrom(int slot, int field, double max) {
    return {slot, field, 0.0, max};
}
constexpr SlotRule ZeroSlot(int slot) {
    return {slot, -1, 0.0, 0.0};
}

// The header of records that count plot and record before the date.
inline constexpr HeaderMap kCountedHeader{-1, 0, 1, 2, 3, 4, 5, -1};

struct SlotMap {
    // The direction whose records the map reads; they have that many fields.
    ConnectionMode mode;
    HeaderMap header;
    // A bad header field fails the whole record instead of only the date.
    bool headerFailureFails;
    std::span<const SlotRule> slots;
};

// The text of an error code carried in records and "E" lines.
struct ErrorCodeRow {
    int code;
    std::string_view text;
};

// The codes every built-in model defines; the WID-7 adds a low battery.
inline constexpr std::array<ErrorCodeRow, 6> kCommonErrorCodes{{
    {0, "OK [0]"},
    {1, "Zero too Low [1]"},
    {2, "CO2 too Low [2]"},
    {3, "Analyser T. too Low [3]"},
    {4, "Analyser T. too High [4]"},
    {5, "RHT too High (Risk Condensation) [5]"},
}};
inline constexpr std::array<ErrorCodeRow, 7> kBatteryErrorCodes{{
    kCommonErrorCodes[0],
    kCommonErrorCodes[1],
    kCommonErrorCodes[2],
    kCommonErrorCodes[3],
    kCommonErrorCodes[4],
    kCommonErrorCodes[5],
    {6, "Battery too Low [6]"},
}};

}  // namespace harvold
