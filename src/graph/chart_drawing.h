#pragma once

#include <optional>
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

// The status a record brings to the chart: the text of the MAB-6's error code;
// empty for every other record.
std::string RecordStatusText(InstrumentType instrument, const RecordValues& record);

// Records of another probe than the one the traces were chosen for bring that
// probe's default traces, labelled and scaled as the model returned. nullopt
// where the chosen traces stay whatever the probe (models without a probe, a
// DYK-2's Log, which is always the porometer's).
std::optional<InstrumentType> ProbeTraceDefaults(InstrumentType instrument, int logFlag, int probe);

// The value axis of one trace, right-aligned in [left, right) beside the plot:
// its maximum at the top, its minimum at the bottom and a label at each tenth.
void DrawValueAxisLabels(GraphCanvas& canvas, const Rect& plot, int left, int right, int lineHeight,
                         int axisMin, int axisMax);

}  // namespace harvold
