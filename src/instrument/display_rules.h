#pragma once

#include <span>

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

}  // namespace harvold
