#pragma once

#include <array>
#include <string>
#include <vector>

#include "graph/graph_canvas.h"
#include "graph/record_slots.h"
#include "instrument/instrument_catalogue.h"
#include "instrument/line_kind.h"
#include "instrument/live_display.h"

// The live display without its window: what it holds, what the connection
// asks of it, and how its state becomes a picture. Each record adds one stroke
// per trace to a persistent picture, so the cost of a record stays the same
// however long a log runs. The strokes of the records on the chart are kept
// too (at most one span's worth), so a new size draws them again rather than
// losing them.

namespace harvold {

inline constexpr int kTraceCount = 4;

struct PlotTrace {
    int axisMax = 2000;
    int axisMin = 0;
    int slot = kNoSlot;
    float yScale = 1.0f;
    std::string name = "?";

    bool Used() const { return slot != kNoSlot; }
};

// Scales and names a drawn trace as the profile of `shownAs` shows its slot
// for records of `probe`; the live chart and the review scale alike.
void ScaleTrace(PlotTrace& trace, InstrumentType shownAs, int analyserRange, int probe,
                int chartHeight);

// Each plotted value's name in the panel takes its trace's colour, so none of
// them may be the black or grey of the other names.
inline constexpr std::array<Colour, kTraceCount> kTraceColours{
    Colour{255, 0, 0}, Colour{0, 0, 255}, Colour{32, 170, 32}, Colour{160, 0, 160}};
// The names of the values that are not plotted.
inline constexpr Colour kUnplottedNameColour{96, 96, 96};

inline constexpr int kThinPen = 3;
inline constexpr int kThickPen = 5;

class GraphModel {
  public:
    GraphModel();

    void Configure(const DisplayConfiguration& configuration);
    // Returns false when the instrument is unknown: nothing was parsed and
    // nothing needs repainting.
    bool AddRecord(InstrumentType instrument, const std::string& line, RecordMarks marks);
    void ShowMessage(bool show, const std::string& text);
    void SetStatus(bool show, LineKind kind, const std::string& text);
    void Reset();
    // The value button: scale the left axis for the next plotted trace.
    void SelectNextTrace();
    // A click closes the panel unless it lists diagnostics.
    void Click();
    // A new client size: the picture is drawn anew at that size, with the
    // records the chart holds.
    void Resize(int width, int height);
    // The surface lost the picture (for instance on a screen of another pixel
    // ratio): draw it anew at the same size.
    void DiscardPicture();
    void SetButtonSize(Size size);

    // Brings the persistent picture up to date; draws only what changed.
    void Paint(GraphCanvas& canvas);
    // The text panel, drawn over a finished copy of the picture.
    void PaintTextPanel(GraphCanvas& canvas) const;

    InstrumentType Instrument() const { return instrument_; }
    int Probe() const { return probe_; }
    ConnectionMode Mode() const { return mode_; }
    int Span() const { return span_; }
    int FirstRecord() const { return firstRecord_; }
    int Count() const { return count_; }
    float XScale() const { return xScale_; }
    int SelectedTrace() const { return selectedTrace_; }
    const PlotTrace& Trace(int index) const { return traces_[static_cast<size_t>(index)]; }
    const RecordValues& Record() const { return record_; }
    const std::string& StatusText() const { return statusText_; }
    bool StatusShown() const { return statusShown_; }
    const std::string& PanelText() const { return panelText_; }
    bool TextPanelShown() const { return textPanelShown_; }
    bool KeepText() const { return keepText_; }
    bool ThickNext() const { return thickNext_; }
    const Rect& PlotRect() const { return plotRect_; }
    const Rect& StatusRect() const { return statusRect_; }
    const Rect& ButtonRect() const { return buttonRect_; }
    const Rect& SwatchRect() const { return swatchRect_; }
    const std::string& ButtonText() const { return Trace(selectedTrace_).name; }
    // Where a value of a trace lands at the current chart position.
    int MapX() const;
    int MapY(int trace, float value) const;

    // Strokes and hatches on the chart now, oldest first.
    size_t DrawnCount() const { return drawn_.size(); }

  private:
    // One stroke (a record, or a zeroing step) or one probe-change hatch, kept
    // in a form that does not depend on the chart's size.
    struct DrawnMark {
        bool hatch = false;
        // Records from the chart's left edge: the stroke's x, or the hatch's right end.
        int position = 0;
        int penWidth = kThinPen;
        bool fromLeftEdge = false;
        bool marker = false;
        bool crossed = false;
        std::array<bool, kTraceCount> used{};
        std::array<bool, kTraceCount> joined{};
        // Height on the trace's axis as it was then: 0 at its minimum, 1 at its maximum.
        std::array<double, kTraceCount> level{};
    };

    struct TextMetrics {
        int lineHeight = 0;
        int yLabelWidth = 0;
        int nameWidth = 0;
        int valueWidth = 0;
        int xLabelWidth = 0;
    };

    void ClearChart();
    void SetScales(InstrumentType instrument, int probe);
    void ApplyProbe(InstrumentType defaults, int probe);
    void SetTraceSlots(const std::array<int, kTraceCount>& slots);
    void StepToUsedTrace();
    InstrumentType ScaleInstrument() const;
    int LineTop(int line) const;

    void ScrollChart(GraphCanvas& canvas);
    void Layout(GraphCanvas& canvas);
    void DrawGrid(GraphCanvas& canvas);
    void DrawXLabels(GraphCanvas& canvas);
    void DrawYLabels(GraphCanvas& canvas);
    void DrawNames(GraphCanvas& canvas);
    void DrawValues(GraphCanvas& canvas);
    void DrawProbeShading(GraphCanvas& canvas);
    void DrawStrokes(GraphCanvas& canvas, int penWidth);
    void DrawCrossMarks(GraphCanvas& canvas);
    void DrawCross(GraphCanvas& canvas, Point at, int trace) const;
    void RedrawMarks(GraphCanvas& canvas);
    int PositionX(int position) const;
    int LevelY(double level) const;
    void DrawStatusLine(GraphCanvas& canvas);

    bool thickNext_ = false;
    ConnectionMode mode_ = ConnectionMode::Transfer;
    bool keepText_ = false;
    int analyserRange_ = 0;
    std::string statusText_;
    int selectedTrace_ = 0;
    std::string panelText_;
    InstrumentType instrument_ = kNoInstrument;
    int shownProbe_ = 0;
    int probe_ = 0;
    RecordValues record_;
    int span_ = 80;
    int firstRecord_ = 0;
    int count_ = 0;
    int lastMarked_ = 0;
    std::array<Point, kTraceCount> tailPoint_{};
    // A trace that was empty at the last stroke has no point to continue from.
    std::array<bool, kTraceCount> tailValid_{};
    Rect plotRect_;
    Rect scrollRect_;
    Rect valueRect_;
    Rect labelRect_;
    Rect swatchRect_;
    Rect statusRect_;
    Rect buttonRect_;
    Size buttonSize_{69, 23};
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    bool layoutDirty_ = true;
    bool valuesDirty_ = false;
    bool xLabelsDirty_ = true;
    bool gridDirty_ = true;
    bool yLabelsDirty_ = true;
    bool namesDirty_ = false;
    bool textPanelShown_ = false;
    // The panel holds a diagnostics line: it takes the room its text needs at
    // the top of the chart, not the whole chart.
    bool panelFitsText_ = false;
    bool statusShown_ = false;
    bool crossMarks_ = false;
    // A parsed record waits for its strokes. Kept apart from valuesDirty, which
    // also asks for the value column after a scroll or a clear, so those never
    // plot a record twice.
    bool strokeDue_ = false;
    bool pictureValid_ = false;
    // The picture was made anew for a chart that holds strokes.
    bool redrawDue_ = false;
    std::vector<DrawnMark> drawn_;
    float xScale_ = 1.0f;
    std::array<PlotTrace, kTraceCount> traces_;
    TextMetrics metrics_;
};

}  // namespace harvold
