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

// The record counter of the value panel: "P 1 [47]", with the channel where
// the profile asks for it ("P 1 [47] [C 2]"), and nothing for a model whose
// records carry no counter.
std::string RecordCounterText(InstrumentType instrument, const RecordValues& record);

// The status a record brings to the chart: the text of its non-zero error
// code where the profile shows record errors; empty for every other record.
std::string RecordStatusText(InstrumentType instrument, const RecordValues& record);

// Records of another probe than the one the traces were chosen for bring that
// probe's default traces, labelled and scaled as the model returned. nullopt
// where the chosen traces stay whatever the probe (models without a probe, a
// porometer's Log).
std::optional<InstrumentType> ProbeTraceDefaults(InstrumentType instrument, int logFlag, int probe);

// The value axis of one trace, right-aligned in [left, right) beside the plot:
// its maximum at the top, its minimum at the bottom and a label at each tenth.
void DrawValueAxisLabels(GraphCanvas& canvas, const Rect& plot, int left, int right, int lineHeight,
                         int axisMin, int axisMax);

}  // namespace harvold
