#pragma once

#include <string>

#include "graph/graph_canvas.h"
#include "graph/record_slots.h"
#include "instrument/instrument_catalogue.h"

// What the live chart and the review of a finished file draw alike.

namespace harvold {

// The grid divides the plot into tenths both ways.
inline constexpr int kGridDivisions = 10;

// The i-th of the grid's tenths across a length; the last one lands on the edge.
constexpr int GridTenth(int i, int length) {
    return static_cast<int>(i * length * 0.1);
}

// The record counter of the value panel: "P 1 [47]", with the channel for the
// MAB-6 and nothing for the LUN-3, whose records carry no counter.
std::string RecordCounterText(InstrumentType instrument, const RecordValues& record);

// The value axis of one trace, right-aligned in [left, right) beside the plot:
// its maximum at the top, its minimum at the bottom and a label at each tenth.
void DrawValueAxisLabels(GraphCanvas& canvas, const Rect& plot, int left, int right, int lineHeight,
                         int axisMin, int axisMax);

}  // namespace harvold
