#pragma once

#include <array>

// What the Graph Options dialog offers for one model: the display slot behind
// each of its check boxes and whether its lists can be changed. Plain data,
// part of each model's profile.

namespace harvold {

// The dialog's check boxes, in layout order: the first six form the left
// column, the rest the right.
inline constexpr int kGraphOptionBoxes = 12;
// A box that the model does not use.
inline constexpr int kNoBox = -1;

struct GraphOptionsRow {
    // Slot per box; a model whose boxes are all kNoBox is not edited in the
    // dialog.
    std::array<int, kGraphOptionBoxes> boxSlots{kNoBox, kNoBox, kNoBox, kNoBox, kNoBox, kNoBox,
                                                kNoBox, kNoBox, kNoBox, kNoBox, kNoBox, kNoBox};
    // False: the model has one fixed analyser range and the list only shows it.
    bool rangeSelectable = false;
    // The probe type can be chosen, each keeping its own graph variables.
    bool probeSelectable = false;
};

}  // namespace harvold
