#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "graph/graph_canvas.h"
#include "graph/graph_model.h"
#include "graph/value_panel.h"
#include "review/review_series.h"
#include "settings/graph_settings.h"

// The review of a finished data file without its window: which part of the
// run is visible, what zoom, pan and the keys do, which record lies under the
// pointer and what the value panel shows for it, and how it all is drawn on a
// GraphCanvas. A window only forwards size, mouse and keys and presents the
// canvas.

namespace harvold {

enum class ReviewKey { ZoomIn, ZoomOut, PanLeft, PanRight, Home };

// What the value panel beside the chart shows for one record, in the texts of
// the live value panel.
struct ReviewValuePanel {
    std::string instrumentName;
    std::string date;      // "MM/DD HH:MM:SS", as the live panel writes it
    std::string counter;   // "P %d [%d]" and the like; empty for the LUN-3
    std::string fullTime;  // "DD/MM/YYYY HH:MM:SS", with the year worked out
    std::vector<ValueLine> lines;
    // The MAB-6 error-code text, when the record carries one.
    std::string status;
};

// Pixels a comment mark answers to on either side.
inline constexpr int kCommentHitHalfWidth = 4;
// Zoom factor of one +/- key press or wheel step.
inline constexpr double kReviewZoomStep = 1.5;
// The narrowest visible range.
inline constexpr ReviewSeconds kReviewMinSpan = 10;

class ReviewView {
  public:
    // `graph` holds the plot options the live chart would be given for the
    // file's instrument: its analyser range, and the graph variables with the
    // probe they were chosen for (the plot span has no use on a time axis).
    ReviewView(ReviewSeries& series, const GraphSettings& graph);

    void Resize(int width, int height);
    // The value button's size, which places the status line and the swatch.
    void SetButtonSize(Size size);

    ReviewSeconds From() const { return from_; }
    ReviewSeconds To() const { return to_; }
    // Shows [from, to], kept within the run and no narrower than kReviewMinSpan.
    void SetRange(ReviewSeconds from, ReviewSeconds to);
    // factor > 1 zooms in; the time under x stays under x.
    void ZoomAt(double factor, int x);
    // Drags the picture by dx pixels: positive shows earlier times.
    void PanPixels(int dx);
    // The whole run.
    void Home();
    void HandleKey(ReviewKey key);

    // The pointer's position in the window, for the value panel and the
    // pointer line; PointerLeft goes back to the run's last record.
    void PointerAt(int x, int y);
    void PointerLeft();
    // The record nearest in time to x within the visible range.
    const ReviewRecord* RecordAtX(int x);
    // The record the value panel shows: the one under the pointer, else the
    // last record of the run.
    const ReviewRecord* ShownRecord();
    ReviewValuePanel ValuePanel(const ReviewRecord& record) const;
    // The comments marked at (x, y), each with its own time stamp, for a tooltip.
    std::optional<std::string> CommentAt(int x, int y) const;

    // The four traces as the live chart sets them for records of `probe`.
    const std::array<PlotTrace, kTraceCount>& TracesFor(int probe);
    // The probe whose traces the axis and the names follow: that of the shown record.
    int CurrentProbe();
    int SelectedTrace() const { return selectedTrace_; }
    // The value button: scale the left axis for the next plotted trace.
    void SelectNextTrace();
    std::string ButtonText();

    ReviewSeconds TimeAtX(int x) const;
    int XOfTime(ReviewSeconds time) const;
    int MapY(const PlotTrace& trace, float value) const;

    // True when the visible records are drawn one by one; false when the
    // overview's ranges stand in for them.
    bool ShowsRecords() const { return detailValid_; }
    // Why a zoomed range could not be read again; empty when it could.
    const std::string& LoadError() const { return loadError_; }
    // "DD/MM/YYYY HH:MM:SS - DD/MM/YYYY HH:MM:SS" of the visible range, and
    // the probe type(s) under the pointer in a log whose probe changes.
    std::string StatusText() const;
    // "Probe: IRGA", or "Probes: IRGA, PAR" where runs of several types share
    // the pixel column at x; empty without probe changes or off the chart.
    std::string ProbesAt(int x) const;

    const Rect& PlotRect() const { return plotRect_; }
    const Rect& ButtonRect() const { return buttonRect_; }
    const Rect& SwatchRect() const { return swatchRect_; }

    void Paint(GraphCanvas& canvas);

  private:
    struct TextMetrics {
        int lineHeight = 12;
        int yLabelWidth = 0;
        int nameWidth = 0;
        int valueWidth = 0;
    };

    void Layout(GraphCanvas& canvas);
    // The probe types of the runs over each column of the plot, left to right.
    std::vector<std::uint32_t> ProbeColumnsOfView() const;
    void UpdateDetail();
    void ClampRange(ReviewSeconds& from, ReviewSeconds& to) const;
    std::array<PlotTrace, kTraceCount> MakeTraces(int probe) const;
    int LineTop(int line) const;

    void DrawPanel(GraphCanvas& canvas);
    void DrawYLabels(GraphCanvas& canvas);
    void DrawDiagnostics(GraphCanvas& canvas);
    void DrawGrid(GraphCanvas& canvas, const std::vector<TimeTick>& ticks);
    void DrawTraces(GraphCanvas& canvas);
    void DrawProbeBands(GraphCanvas& canvas);
    void DrawComments(GraphCanvas& canvas);
    void DrawTimeLabels(GraphCanvas& canvas, const std::vector<TimeTick>& ticks);
    void DrawPointer(GraphCanvas& canvas);

    ReviewSeries& series_;
    GraphSettings options_;
    ReviewSeconds homeFrom_ = 0;
    ReviewSeconds homeTo_ = 0;
    ReviewSeconds from_ = 0;
    ReviewSeconds to_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool layoutDirty_ = true;
    Size buttonSize_{69, 23};
    TextMetrics metrics_;
    Rect plotRect_;
    Rect statusRect_;
    Rect swatchRect_;
    Rect buttonRect_;
    Rect valueRect_;
    Rect labelRect_;
    std::optional<Point> pointer_;
    int selectedTrace_ = 0;
    std::map<int, std::array<PlotTrace, kTraceCount>> traces_;
    bool detailValid_ = false;
    std::string loadError_;
};

}  // namespace harvold
