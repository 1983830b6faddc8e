#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

// How the chart and the value panel show the display slots of a model's
// records. Plain data, part of the profile.

namespace harvold {

// A set of probe types (0..31). The empty set stands for every probe type,
// also those outside 0..31, and for records without a probe.
struct ProbeTypes {
    std::uint32_t bits = 0;

    constexpr bool Contains(int probe) const {
        return bits == 0 || (probe >= 0 && probe < 32 && ((bits >> probe) & 1u) != 0);
    }
};

constexpr ProbeTypes ProbeTypesOf(std::initializer_list<int> probes) {
    ProbeTypes set;
    for (int probe : probes) {
        set.bits |= std::uint32_t{1} << probe;
    }
    return set;
}

// A slot shown on the chart but not listed in the value panel.
inline constexpr int kHiddenValue = -1;

struct SlotView {
    int slot;
    std::string_view shortLabel;  // beside the value and on the chart's axis
    std::string_view longLabel;   // in the choice of what to draw
    int decimals;                 // of the value panel's text; kHiddenValue: not listed
    // The range the slot's axis is scaled to; axisMax above axisMin.
    int axisMax;
    int axisMin = 0;
    // The probe types the view is for. Of the views of one slot, the first
    // whose probe types hold the record's probe type decides.
    ProbeTypes probes = {};
    // A CO2 slot: the axis top follows the analyser range instead of axisMax.
    bool axisFollowsAnalyserRange = false;
};

// A CO2 slot scaled to the analyser range.
constexpr SlotView Co2View(int slot, std::string_view shortLabel, std::string_view longLabel,
                           int decimals) {
    return {slot, shortLabel, longLabel, decimals, 1, 0, {}, true};
}

// The four traces drawn until others are chosen, for some probe types;
// kNoTraceSlot leaves a trace empty.
inline constexpr int kNoTraceSlot = 1000;
struct TraceDefault {
    ProbeTypes probes;
    std::array<int, 4> slots;
};

// The view that decides how `slot` of a record taken with `probe` is shown;
// null where the views do not show that slot.
constexpr const SlotView* FindSlotView(std::span<const SlotView> views, int slot, int probe) {
    for (const SlotView& view : views) {
        if (view.slot == slot && view.probes.Contains(probe)) {
            return &view;
        }
    }
    return nullptr;
}

}  // namespace harvold
