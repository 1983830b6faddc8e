#pragma once

#include <string_view>

// How the chart and the value panel show one display slot of a registered
// model's records. Plain data, part of the profile.

namespace harvold {

struct SlotView {
    int slot;
    std::string_view shortLabel;  // beside the value and on the chart's axis
    std::string_view longLabel;   // in the choice of what to draw
    int decimals;                 // of the value panel's text
    // The range the slot's axis is scaled to; axisMax above axisMin.
    int axisMax;
    int axisMin = 0;
};

}  // namespace harvold
