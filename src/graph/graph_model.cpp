/*
 * Keeps the live chart's state and turns connection events into work for the painter.
 * Configuration, records, status lines and clicks update fields and set dirty flags that Paint
 * later acts on. A parsed record lands in record_ and marks a stroke as due, and a probe change in
 * a record can swap the traces for that probe's defaults and rescale them. ClearChart drops the
 * chart position and the kept strokes, and Reset also empties the status line.
 */
#include "graph/graph_model.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "graph/axis_ranges.h"
#include "graph/chart_drawing.h"
#include "graph/status_text.h"
#include "graph/value_panel.h"
#include "instrument/instrument_registry.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

struct SpanChoice {
    int code;
    int records;
};

// Span codes 1 to 3 give the records across the chart; any other code, 0 included, gives
// kDefaultSpan.
constexpr std::array kSpans{SpanChoice{1, 150}, SpanChoice{2, 300}, SpanChoice{3, 600}};
constexpr int kDefaultSpan = 80;

int SpanForCode(int code) {
    for (const SpanChoice& choice : kSpans) {
        if (choice.code == code) {
            return choice.records;
        }
    }
    return kDefaultSpan;
}

}  // namespace

void ScaleTrace(PlotTrace& trace, InstrumentType shownAs, int analyserRange, int probe,
                int chartHeight) {
    const AxisRange range = LookUpAxisRange(shownAs, trace.slot, analyserRange, probe);
    trace.axisMax = range.max;
    trace.axisMin = range.min;
    // Pixels per axis unit: a 400-pixel chart over 0..2000 gives 0.2.
    trace.yScale = static_cast<float>(chartHeight) / static_cast<float>(range.max - range.min);
    trace.name = VariableCatalogue::SlotLabel(shownAs, probe, trace.slot, false);
}

GraphModel::GraphModel() {
    for (size_t i = 0; i < traces_.size(); ++i) {
        // Trace minimums start staggered at 0, 100, 200 and 300, and only trace 0 gets a slot, so
        // it is the only trace used until slots are configured.
        traces_[i].axisMin = static_cast<int>(i) * 100;
    }
    traces_[0].slot = 0;
}

void GraphModel::Configure(const DisplayConfiguration& configuration) {
    const InstrumentType instrument = configuration.instrument;
    const int probe = configuration.probe;
    // Only a Log connection without keepChart starts an empty chart; every other case keeps the
    // strokes and flags the layout, names and axis labels for the next paint.
    if (configuration.mode == ConnectionMode::Log && !configuration.keepChart) {
        instrument_ = instrument;
        ClearChart();
    } else {
        layoutDirty_ = true;
        namesDirty_ = true;
        yLabelsDirty_ = true;
    }
    instrument_ = instrument;
    namesDirty_ = true;
    if (probe != probe_) {
        selectedTrace_ = 0;
    }
    probe_ = probe;
    // Matching shownProbe_ to probe_ means a configured probe change draws no hatch.
    shownProbe_ = probe;
    SetTraceSlots(configuration.graphVar);
    analyserRange_ = configuration.analyserRange;
    // Both branches above flag the layout, and Layout derives xScale_ from this span.
    span_ = SpanForCode(configuration.plotSpan);
    mode_ = configuration.mode;
}

bool GraphModel::AddRecord(InstrumentType instrument, const std::string& line, RecordMarks marks) {
    // A record from another model clears the chart before it is plotted.
    if (instrument != instrument_) {
        ClearChart();
        namesDirty_ = true;
        instrument_ = instrument;
    }
    statusShown_ = marks.showStatus;
    crossMarks_ = marks.stored;
    // Each record closes the panel, drops a held diagnostics listing and ends the thick zeroing
    // strokes.
    keepText_ = false;
    thickNext_ = false;
    textPanelShown_ = false;
    std::string text = line;
    // Every comma becomes a point before the split, so "12,5" reads as 12.5.
    std::replace(text.begin(), text.end(), ',', '.');
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr) {
        return false;
    }
    // A failed parse shows a status and leaves valuesDirty_ and strokeDue_ false, so no stroke is
    // drawn for it.
    const bool parsed = ParseRecordFields(instrument, ToInt(mode_), SplitFields(text), record_);
    if (!parsed) {
        statusText_ = "Unable to split data";
        statusShown_ = true;
    }
    if (profile->traits.hasProbe) {
        // The probe is read from the record's probe slot even when the parse failed.
        probe_ = static_cast<int>(record_.values[kProbeSlot]);
        if (!profile->foreignProbeLogStatus.empty() && mode_ == ConnectionMode::Log &&
            probe_ != profile->traits.porometerProbe) {
            statusText_ = std::string(profile->foreignProbeLogStatus);
            statusShown_ = true;
        }
        // shownProbe_ still holds the previous probe here; DrawProbeShading catches up on the next
        // paint.
        if (probe_ != shownProbe_) {
            if (const std::optional<InstrumentType> defaults =
                    ProbeTraceDefaults(instrument, ToInt(mode_), probe_)) {
                ApplyProbe(*defaults, probe_);
            }
        }
    }
    valuesDirty_ = parsed;
    strokeDue_ = valuesDirty_;
    return true;
}

void GraphModel::ShowMessage(bool show, const std::string& text) {
    textPanelShown_ = show;
    panelFitsText_ = false;
    panelText_ = PanelMessage(text);
}

void GraphModel::SetStatus(bool show, LineKind kind, const std::string& text) {
    statusText_ = text;
    statusShown_ = show;
    textPanelShown_ = false;
    if (kind != LineKind::Diagnostics) {
        statusText_ = StatusLineText(kind, text);
        if (kind == LineKind::Zeroing) {
            thickNext_ = true;
        }
        return;
    }
    textPanelShown_ = true;
    panelFitsText_ = true;
    statusText_ = DiagnosticsTitle(instrument_, firstRecord_ + count_);
    // With a listing, keepText_ holds the panel through clicks, and valuesDirty_ makes DrawValues
    // blank the value column.
    if (std::optional<std::string> listing = DiagnosticsListing(instrument_, statusText_, text)) {
        keepText_ = true;
        valuesDirty_ = true;
        panelText_ = std::move(*listing);
    } else {
        panelText_ = text;
    }
}

void GraphModel::Reset() {
    ClearChart();
    // A new connection starts with an empty status line, not the last one's end.
    statusText_.clear();
    statusShown_ = false;
}

// Wraps to 0 after the last trace or before the first unused one: with traces 0 and 1 used, the
// order is 0, 1, 0.
void GraphModel::SelectNextTrace() {
    int next = selectedTrace_ + 1;
    if (selectedTrace_ >= kTraceCount - 1 || !Trace(next).Used()) {
        next = 0;
    }
    selectedTrace_ = next;
    yLabelsDirty_ = true;
}

void GraphModel::Click() {
    textPanelShown_ = keepText_;
}

void GraphModel::Resize(int width, int height) {
    if (width == clientWidth_ && height == clientHeight_) {
        return;
    }
    clientWidth_ = width;
    clientHeight_ = height;
    DiscardPicture();
}

void GraphModel::DiscardPicture() {
    pictureValid_ = false;
    layoutDirty_ = true;
    namesDirty_ = true;
    valuesDirty_ = true;
    redrawDue_ = !drawn_.empty();
}

void GraphModel::SetButtonSize(Size size) {
    if (size != buttonSize_) {
        buttonSize_ = size;
        layoutDirty_ = true;
    }
}

int GraphModel::MapX() const {
    // The first stroke sits at position 1; after that, count_ is the next position. With xScale_
    // 5, the third stroke lands 15 pixels right of the plot's left edge.
    const float position = count_ == 0 ? xScale_ : static_cast<float>(count_) * xScale_;
    return plotRect_.left + static_cast<int>(position);
}

int GraphModel::MapY(int trace, float value) const {
    const PlotTrace& plotted = Trace(trace);
    // This is the value's distance above axisMin in pixels, truncated and clamped into the plot:
    // on 0..2000 with yScale 0.2, the value 500 sits 100 pixels above the bottom.
    const double height = (static_cast<double>(value) - plotted.axisMin) * plotted.yScale;
    const double y = static_cast<double>(plotRect_.bottom) - std::trunc(height);
    return static_cast<int>(
        std::clamp(y, static_cast<double>(plotRect_.top), static_cast<double>(plotRect_.bottom)));
}

int GraphModel::PositionX(int position) const {
    return plotRect_.left + static_cast<int>(static_cast<float>(position) * xScale_);
}

int GraphModel::LevelY(double level) const {
    // Level 0 is the bottom and 1 the top, clamped like MapY.
    const double y = static_cast<double>(plotRect_.bottom) - std::trunc(level * plotRect_.Height());
    return static_cast<int>(
        std::clamp(y, static_cast<double>(plotRect_.top), static_cast<double>(plotRect_.bottom)));
}

void GraphModel::ClearChart() {
    pictureValid_ = false;
    layoutDirty_ = true;
    namesDirty_ = true;
    // The value column is only flagged once the chart has scrolled, since firstRecord_ grows only
    // in ScrollChart.
    if (firstRecord_ != 0) {
        valuesDirty_ = true;
    }
    count_ = 0;
    firstRecord_ = 0;
    lastMarked_ = 0;
    record_ = RecordValues{};
    tailPoint_ = {};
    tailValid_ = {};
    drawn_.clear();
    redrawDue_ = false;
}

void GraphModel::SetScales(InstrumentType instrument, int probe) {
    const int chartHeight = plotRect_.Height();
    for (PlotTrace& trace : traces_) {
        if (!trace.Used()) {
            continue;
        }
        ScaleTrace(trace, instrument, analyserRange_, probe, chartHeight);
    }
    yLabelsDirty_ = true;
    namesDirty_ = true;
}

void GraphModel::ApplyProbe(InstrumentType defaults, int probe) {
    SetTraceSlots(VariableCatalogue::DefaultTraces(defaults, probe));
    SetScales(defaults, probe);
}

void GraphModel::SetTraceSlots(const std::array<int, kTraceCount>& slots) {
    for (size_t i = 0; i < traces_.size(); ++i) {
        traces_[i].slot = slots[i];
    }
    StepToUsedTrace();
}

// The left axis must be scaled for a trace that is drawn.
void GraphModel::StepToUsedTrace() {
    // Stops at trace 0 even when that trace is unused.
    while (selectedTrace_ > 0 && !Trace(selectedTrace_).Used()) {
        --selectedTrace_;
    }
}

// Transfer records of another probe than the porometer's are scaled as the
// model the profile names for them.
InstrumentType GraphModel::ScaleInstrument() const {
    return LabelInstrument(instrument_, ToInt(mode_), probe_);
}

}  // namespace harvold
