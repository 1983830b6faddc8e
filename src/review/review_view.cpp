/*
 * Draws a ReviewSeries as a chart of the visible range [from_, to_], which is kept inside a home
 * range fixed from the series at construction. ZoomAt, PanPixels, Home and HandleKey all go
 * through SetRange. SetRange clamps the range and calls UpdateDetail, which loads every visible
 * record when few enough are in view; otherwise the traces come from the series' overview buckets.
 * Resize and SetButtonSize only mark the layout dirty, and Paint runs Layout first, because
 * measuring needs the canvas. Paint then draws its layers from back to front. Scaled traces are
 * cached per probe in traces_ and dropped by every Layout. The pointer set by PointerAt selects
 * the record shown in the value panel and the status line.
 */
#include "review/review_view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

#include "common/text_format.h"
#include "graph/chart_drawing.h"
#include "graph/graph_model.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

constexpr int kMargin = 5;
// Room under the chart for the comment marks.
constexpr int kCommentStrip = 9;
// A home view of a run that lasts no time at all.
constexpr ReviewSeconds kSingleInstantHalfSpan = 30;
// A key press pans by this fraction of the chart.
constexpr int kKeyPanDivisor = 10;

constexpr Colour kCommentColour{200, 0, 200};
constexpr Colour kDiagnosticsColour{255, 236, 160};
constexpr Colour kPointerColour{160, 160, 160};
constexpr Colour kGridColour{208, 208, 208};

// Light tints for the runs of each probe type, under the traces; runs too
// narrow to tell apart share the mixed tint.
constexpr std::array<Colour, 6> kProbeBandColours{{{232, 240, 255},
                                                   {255, 238, 226},
                                                   {230, 248, 232},
                                                   {246, 234, 250},
                                                   {250, 248, 222},
                                                   {226, 246, 248}}};
constexpr Colour kMixedProbeColour{236, 236, 236};
// A record with no neighbour to join is drawn as a mark this wide.
constexpr int kLonePointWidth = 3;

// Zero bits or several bits give the mixed tint. One bit picks a tint by its index modulo six, so
// probes 0 and 6 share a colour.
Colour ProbeBandColour(std::uint32_t probes) {
    if (std::popcount(probes) != 1) {
        return kMixedProbeColour;
    }
    const auto bit = static_cast<std::size_t>(std::countr_zero(probes));
    return kProbeBandColours[bit % kProbeBandColours.size()];
}

// What one trace holds in one pixel column: the range of its points, where
// the line enters and leaves, and the probe of the first and last point. A
// column with many records becomes one vertical stroke, so the cost of a
// paint follows the chart's width, not the number of records or runs.
struct TraceColumn {
    bool used = false;
    // A point of this column follows one the trace does not show (another
    // probe's unused trace): no line joins it to the column before.
    bool gapBefore = false;
    // Pixel rows, with top no greater than bottom. MapY puts larger values at smaller y.
    int top = 0;
    int bottom = 0;
    int firstY = 0;
    int lastY = 0;
    int firstProbe = 0;
    int lastProbe = 0;
};

class TraceColumns {
  public:
    // Columns are indexed by x - left, so every x given to Add must lie in [left, left + width).
    TraceColumns(int left, int width) : left_(left), columns_(static_cast<std::size_t>(width)) {}

    void Add(int x, int probe, int firstY, int lastY, int lowY, int highY) {
        TraceColumn& column = columns_[static_cast<std::size_t>(x - left_)];
        // The stroke covers the points' range and also where the line enters and leaves, so the
        // join lines meet it.
        const int top = std::min({lowY, highY, firstY, lastY});
        const int bottom = std::max({lowY, highY, firstY, lastY});
        // Another probe's trace may show another variable: a column where
        // the probe changes shows the new one's points alone, not a stroke
        // joining two variables.
        if (!column.used || column.lastProbe != probe) {
            // The column counts as having a gap before it if a Gap came since the last Add, or if
            // an earlier probe's points already used it. Those earlier points are discarded, and
            // the new probe's points are not joined from the column before.
            column.gapBefore = gap_ || column.used;
            column.used = true;
            column.top = top;
            column.bottom = bottom;
            column.firstY = firstY;
            column.firstProbe = probe;
        } else {
            column.top = std::min(column.top, top);
            column.bottom = std::max(column.bottom, bottom);
        }
        column.lastY = lastY;
        column.lastProbe = probe;
        // Any Add ends a gap, so a Gap affects only the next Add.
        gap_ = false;
    }
    // A point the trace does not show: the line breaks there.
    void Gap() { gap_ = true; }

    // At most two lines a column: the join from the column before and the
    // column's own range. A point joined to nothing is drawn as a mark.
    void Draw(GraphCanvas& canvas, Colour colour, int joinWidth) const {
        // The first pass decides, for each used column, whether it is joined from the previous
        // used column, which may lie several empty columns back. The extra entry at the end of
        // `joined` lets the last column look one past itself.
        const TraceColumn* previous = nullptr;
        int previousX = 0;
        std::vector<bool> joined(columns_.size() + 1, false);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const TraceColumn& column = columns_[i];
            if (!column.used) {
                continue;
            }
            // A join needs an earlier column, no gap between the two, and the same probe on both
            // sides.
            joined[i] = previous != nullptr && !column.gapBefore &&
                        previous->lastProbe == column.firstProbe;
            previous = &column;
        }
        previous = nullptr;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const TraceColumn& column = columns_[i];
            if (!column.used) {
                continue;
            }
            const int x = left_ + static_cast<int>(i);
            if (joined[i]) {
                canvas.Line({previousX, previous->lastY}, {x, column.firstY}, colour, joinWidth);
            }
            // `next` is the following used column, or columns_.size() when there is none, which
            // reads the extra false entry.
            std::size_t next = i + 1;
            while (next < columns_.size() && !columns_[next].used) {
                ++next;
            }
            const bool alone = !joined[i] && !joined[next];
            // A flat column that has a join is already covered by the join line. Only a point with
            // no join in or out gets the wider mark.
            if (column.top != column.bottom) {
                canvas.Line({x, column.top}, {x, column.bottom}, colour, 1);
            } else if (alone) {
                canvas.Line({x, column.top}, {x, column.bottom}, colour,
                            std::max(joinWidth, kLonePointWidth));
            }
            previous = &column;
            previousX = x;
        }
    }

  private:
    int left_;
    std::vector<TraceColumn> columns_;
    bool gap_ = false;
};

// The probe types of the runs over each pixel column of the plot.
std::vector<std::uint32_t> ProbeColumns(const ReviewSeries& series, const Rect& plot,
                                        ReviewSeconds from, ReviewSeconds to,
                                        const std::function<int(ReviewSeconds)>& xOf) {
    // One entry per pixel column, indexed by x - plot.left, holding a bit per probe type of the
    // runs over that column.
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(plot.Width() + 1), 0);
    const auto& changes = series.ProbeChanges();
    if (changes.empty()) {
        return columns;
    }
    // A run entirely outside [from, to] marks nothing.
    auto mark = [&](ReviewSeconds start, ReviewSeconds end, bool last, int probe) {
        if (end < from || start > to) {
            return;
        }
        const int left = std::max(xOf(start), plot.left);
        // A run ends where the next begins; the last one takes its end column.
        int right = std::min(last ? xOf(end) : xOf(end) - 1, plot.right);
        // A run narrower than a pixel still marks one column. It then shares that column with its
        // neighbour, which gives the mixed tint.
        right = std::max(right, left);
        for (int x = left; x <= right && x <= plot.right; ++x) {
            columns[static_cast<std::size_t>(x - plot.left)] |= ProbeBit(probe);
        }
    };
    // The run before the first change carries that change's fromProbe and starts at the series'
    // first time.
    mark(series.FirstTime(), changes.front().time, false, changes.front().fromProbe);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const bool last = i + 1 == changes.size();
        // Each later run lasts until the next change; the last one lasts until the series' last
        // time.
        const ReviewSeconds end = last ? series.LastTime() : changes[i + 1].time;
        mark(changes[i].time, end, last, changes[i].toProbe);
    }
    return columns;
}

}  // namespace

ReviewView::ReviewView(ReviewSeries& series, const GraphSettings& graph)
    : series_(series), options_(graph) {
    // A home span shorter than kReviewMinSpan, such as a single record at t, becomes [middle - 30,
    // middle + 30].
    homeFrom_ = series_.MinTime();
    homeTo_ = series_.MaxTime();
    if (homeTo_ - homeFrom_ < kReviewMinSpan) {
        const ReviewSeconds middle = homeFrom_ + (homeTo_ - homeFrom_) / 2;
        homeFrom_ = middle - kSingleInstantHalfSpan;
        homeTo_ = middle + kSingleInstantHalfSpan;
    }
    from_ = homeFrom_;
    to_ = homeTo_;
    UpdateDetail();
}

// Only marks the layout dirty; Paint redoes the layout before it next draws.
void ReviewView::Resize(int width, int height) {
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        layoutDirty_ = true;
    }
}

void ReviewView::SetButtonSize(Size size) {
    if (size != buttonSize_) {
        buttonSize_ = size;
        layoutDirty_ = true;
    }
}

// The span is kept between kReviewMinSpan and the home span, then the window is shifted into the
// home range without changing its length. With home [0, 100], a request for [-10, 20] becomes [0,
// 30] and one for [90, 130] becomes [60, 100].
void ReviewView::ClampRange(ReviewSeconds& from, ReviewSeconds& to) const {
    const ReviewSeconds homeSpan = homeTo_ - homeFrom_;
    ReviewSeconds span = std::clamp<ReviewSeconds>(to - from, kReviewMinSpan, homeSpan);
    if (from < homeFrom_) {
        from = homeFrom_;
    }
    if (from + span > homeTo_) {
        from = homeTo_ - span;
    }
    to = from + span;
}

void ReviewView::SetRange(ReviewSeconds from, ReviewSeconds to) {
    ClampRange(from, to);
    // An unchanged range returns early, so repeated events do not reload records.
    if (from == from_ && to == to_) {
        return;
    }
    from_ = from;
    to_ = to;
    UpdateDetail();
}

// The time under x stays under x. A factor above 1 zooms in and a factor at or below 0 is ignored.
// With a 100 s span, x at a quarter of the width and factor 2, the pinned time is from+25, the new
// span 50, and the new from is pinned-12.5.
void ReviewView::ZoomAt(double factor, int x) {
    if (factor <= 0.0) {
        return;
    }
    const double width = std::max(1, plotRect_.Width());
    // A pointer outside the plot pins the nearer edge instead.
    const double share = std::clamp((x - plotRect_.left) / width, 0.0, 1.0);
    const double span = static_cast<double>(to_ - from_);
    const double pinned = static_cast<double>(from_) + share * span;
    const double newSpan = std::max(static_cast<double>(kReviewMinSpan), span / factor);
    const ReviewSeconds from = pinned - share * newSpan;
    SetRange(from, from + newSpan);
}

void ReviewView::PanPixels(int dx) {
    const double width = std::max(1, plotRect_.Width());
    // Converts pixels to seconds at the current scale. A positive dx moves the view toward earlier
    // times.
    const ReviewSeconds shift = dx * (to_ - from_) / width;
    SetRange(from_ - shift, to_ - shift);
}

void ReviewView::Home() {
    SetRange(homeFrom_, homeTo_);
}

void ReviewView::HandleKey(ReviewKey key) {
    const int centre = plotRect_.left + plotRect_.Width() / 2;
    // A pan key moves a tenth of the plot width, and at least one pixel; zoom keys pin the plot's
    // centre.
    const int step = std::max(1, plotRect_.Width() / kKeyPanDivisor);
    switch (key) {
        case ReviewKey::ZoomIn:
            ZoomAt(kReviewZoomStep, centre);
            break;
        case ReviewKey::ZoomOut:
            ZoomAt(1.0 / kReviewZoomStep, centre);
            break;
        case ReviewKey::PanLeft:
            PanPixels(step);
            break;
        case ReviewKey::PanRight:
            PanPixels(-step);
            break;
        case ReviewKey::Home:
            Home();
            break;
    }
}

// Loads the visible records one by one when there are few enough; a record
// on either side is taken too, so the traces run on to the chart's edges.
void ReviewView::UpdateDetail() {
    loadError_.clear();
    // With every record loaded, detail is always valid and nothing is loaded here.
    if (series_.AllRecordsLoaded()) {
        detailValid_ = true;
        return;
    }
    ReviewSeries::RecordRange range = series_.RecordsBetween(from_, to_);
    detailValid_ = false;
    // Two records are kept free below kReviewDetailLimit for the neighbours added below. An empty
    // view or too many records leaves the chart on the overview buckets.
    if (range.Count() == 0 || range.Count() > kReviewDetailLimit - 2) {
        return;
    }
    range.first = range.first > 0 ? range.first - 1 : 0;
    // The neighbours are clamped to the first and last records of the series.
    range.last = std::min(range.last + 1, series_.RecordCount() - 1);
    const ReviewOpenResult loaded = series_.LoadRange(range);
    // On a failed load the overview is drawn, and the message stays in loadError_ until the next
    // update.
    detailValid_ = loaded.ok;
    loadError_ = loaded.message;
}

void ReviewView::PointerAt(int x, int y) {
    pointer_ = Point{x, y};
}

void ReviewView::PointerLeft() {
    pointer_.reset();
}

ReviewSeconds ReviewView::TimeAtX(int x) const {
    const double width = std::max(1, plotRect_.Width());
    // The inverse of XOfTime: the plot's left edge maps to from_ and its width spans to_ - from_.
    return from_ + (x - plotRect_.left) * (to_ - from_) / width;
}

int ReviewView::XOfTime(ReviewSeconds time) const {
    // The span is at least one second, so a zero-length range cannot divide by zero.
    const double span = static_cast<double>(std::max<ReviewSeconds>(1, to_ - from_));
    const double x = plotRect_.left + static_cast<double>(time - from_) * plotRect_.Width() / span;
    // Far-off times still give drawable coordinates.
    return static_cast<int>(std::clamp(x, -1.0e6, 1.0e6));
}

int ReviewView::MapY(const PlotTrace& trace, float value) const {
    const double height = (static_cast<double>(value) - trace.axisMin) * trace.yScale;
    // Heights are truncated toward zero. With axisMin 0, yScale 2 and value 10.7, the height is
    // 21.4 and the point sits 21 rows above the bottom.
    const double y = static_cast<double>(plotRect_.bottom) - std::trunc(height);
    // Values beyond the axis are drawn on the plot's top or bottom edge rather than outside it.
    return static_cast<int>(
        std::clamp(y, static_cast<double>(plotRect_.top), static_cast<double>(plotRect_.bottom)));
}

const ReviewRecord* ReviewView::RecordAtX(int x) {
    // A pointer beyond the plot picks the record at the nearer edge. The search uses loaded
    // records when detail is valid, and overview samples otherwise.
    const ReviewSeconds time = TimeAtX(std::clamp(x, plotRect_.left, plotRect_.right));
    if (detailValid_) {
        return series_.NearestDetail(time, from_, to_);
    }
    return series_.NearestSample(time, from_, to_);
}

const ReviewRecord* ReviewView::ShownRecord() {
    // Without a pointer over the plot, or with no record under it, the latest record is shown.
    // That is the last loaded record when all are loaded, else the last overview sample, and
    // nullptr when there is none.
    if (pointer_ && pointer_->x >= plotRect_.left && pointer_->x <= plotRect_.right) {
        if (const ReviewRecord* record = RecordAtX(pointer_->x)) {
            return record;
        }
    }
    if (series_.AllRecordsLoaded()) {
        return series_.Detail().empty() ? nullptr : &series_.Detail().back();
    }
    return series_.Overview().empty() ? nullptr : &series_.Overview().back().sample;
}

ReviewValuePanel ReviewView::ValuePanel(const ReviewRecord& record) const {
    const InstrumentType instrument = series_.Instrument();
    const RecordValues& values = record.values;
    ReviewValuePanel panel;
    panel.instrumentName = VariableCatalogue::InstrumentName(instrument);
    // The short date comes from the record's own fields and has no year; the full time comes from
    // its stamp.
    panel.date = FormatText("%02d/%02d %02d:%02d:%02d", values.day, values.month, values.hour,
                            values.minute, values.second);
    panel.counter = RecordCounterText(instrument, values);
    panel.fullTime = FormatFullTime(record.stamp);
    panel.lines = ValuePanelLines(instrument, series_.LogFlag(), record.probe, values.values);
    panel.status = RecordStatusText(instrument, values);
    return panel;
}

// Every comment drawn at the nearest marked column: marks of one column
// stand for all of them.
std::optional<std::string> ReviewView::CommentAt(int x, int y) const {
    // The hit area runs from the plot's top down past the comment strip and the time labels.
    const int bottom = plotRect_.bottom + kCommentStrip + metrics_.lineHeight + kMargin;
    if (y < plotRect_.top || y > bottom) {
        return std::nullopt;
    }
    auto columnOf = [this](const CommentMark& mark) {
        return std::clamp(XOfTime(mark.time), plotRect_.left, plotRect_.right);
    };
    std::optional<int> best;
    // Only marks within kCommentHitHalfWidth pixels can hit. A strict comparison lets the earliest
    // comment win a tie.
    int bestDistance = kCommentHitHalfWidth + 1;
    for (const CommentMark& mark : series_.Comments()) {
        // Comments outside the view are passed over here just as DrawComments does, so only drawn
        // marks can be hit.
        if (mark.time < from_ || mark.time > to_) {
            continue;
        }
        const int distance = std::abs(columnOf(mark) - x);
        if (distance < bestDistance) {
            best = columnOf(mark);
            bestDistance = distance;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    std::string text;
    // Gathers every in-view comment at the chosen column, separated by blank lines, each headed by
    // its written time or a placeholder.
    for (const CommentMark& mark : series_.Comments()) {
        if (mark.time < from_ || mark.time > to_ || columnOf(mark) != *best) {
            continue;
        }
        if (!text.empty()) {
            text += "\n\n";
        }
        text += mark.written ? FormatFullTime(*mark.written) : std::string("(no time stamp)");
        text += "\n" + mark.text;
    }
    return text;
}

std::array<PlotTrace, kTraceCount> ReviewView::MakeTraces(int probe) const {
    const InstrumentType instrument = series_.Instrument();
    const int logFlag = series_.LogFlag();
    std::array<int, kTraceCount> slots = options_.graphVar;
    InstrumentType scaled = LabelInstrument(instrument, logFlag, probe);
    // As the live chart: records of another probe than the one the variables
    // were chosen for bring that probe's default variables.
    if (probe != options_.probe) {
        // If no defaults exist for that probe, the configured slots stay with the probe's label
        // instrument.
        if (const std::optional<InstrumentType> defaults =
                ProbeTraceDefaults(instrument, logFlag, probe)) {
            scaled = *defaults;
            slots = VariableCatalogue::DefaultTraces(scaled, probe);
        }
    }
    std::array<PlotTrace, kTraceCount> traces;
    // Scaling needs the plot height, which is why Layout drops the cached traces.
    const int height = std::max(1, plotRect_.Height());
    for (std::size_t i = 0; i < traces.size(); ++i) {
        PlotTrace& trace = traces[i];
        trace.slot = slots[i];
        if (!trace.Used()) {
            continue;
        }
        ScaleTrace(trace, scaled, options_.analyserRange, probe, height);
    }
    return traces;
}

const std::array<PlotTrace, kTraceCount>& ReviewView::TracesFor(int probe) {
    // Built once per probe and reused by every paint until the next Layout.
    auto found = traces_.find(probe);
    if (found == traces_.end()) {
        found = traces_.emplace(probe, MakeTraces(probe)).first;
    }
    return found->second;
}

int ReviewView::CurrentProbe() {
    const ReviewRecord* record = ShownRecord();
    // Falls back to the configured probe when no record can be shown.
    return record == nullptr ? options_.probe : record->probe;
}

void ReviewView::SelectNextTrace() {
    const auto& traces = TracesFor(CurrentProbe());
    int next = selectedTrace_ + 1;
    // Wraps to the first trace after the last one, or when the next trace is unused for the
    // current probe.
    if (selectedTrace_ >= kTraceCount - 1 || !traces[static_cast<std::size_t>(next)].Used()) {
        next = 0;
    }
    selectedTrace_ = next;
}

std::string ReviewView::ButtonText() {
    const auto& traces = TracesFor(CurrentProbe());
    int shown = selectedTrace_;
    // The selection is kept across probes, so it can name a trace unused for the current probe.
    // The nearest used trace below it is shown instead, stopping at trace 0.
    while (shown > 0 && !traces[static_cast<std::size_t>(shown)].Used()) {
        --shown;
    }
    return traces[static_cast<std::size_t>(shown)].name;
}

std::string ReviewView::StatusText() const {
    std::string text = FormatFullTime(from_) + " - " + FormatFullTime(to_);
    if (pointer_) {
        if (const std::string probes = ProbesAt(pointer_->x); !probes.empty()) {
            text += "    " + probes;
        }
    }
    return text;
}

int ReviewView::LineTop(int line) const {
    return valueRect_.top + kMargin + line * (metrics_.lineHeight + 10);
}

void ReviewView::Layout(GraphCanvas& canvas) {
    // Placeholder strings size the columns for the widest expected label, variable name and value.
    const Size yLabel = canvas.MeasureLine("XXXXXXX ");
    metrics_.lineHeight = yLabel.height;
    metrics_.yLabelWidth = yLabel.width;
    metrics_.nameWidth = canvas.MeasureLine("XXXXX ").width;
    metrics_.valueWidth = canvas.MeasureLine("-XXXXXX.XX ").width;
    const int h = metrics_.lineHeight;
    // The button sits at the top right with the colour swatch to its left. The status text takes
    // the rest of that strip.
    buttonRect_ = {width_ - buttonSize_.width - kMargin, kMargin, width_ - kMargin,
                   kMargin + buttonSize_.height};
    swatchRect_ = {width_ - 2 * buttonSize_.width - 10, kMargin, width_ - buttonSize_.width - 10,
                   kMargin + buttonSize_.height};
    statusRect_ = {kMargin, kMargin, swatchRect_.left - kMargin, swatchRect_.bottom};
    // The plot starts right of the y labels and the two panel columns. It ends above one text
    // line, 10 px and the comment strip.
    plotRect_ = {metrics_.yLabelWidth + metrics_.valueWidth + metrics_.nameWidth + 15,
                 statusRect_.bottom + 10, width_ - kMargin, height_ - (h + 10) - kCommentStrip};
    // In a tiny window the plot still keeps at least two columns and one row, so widths and scales
    // stay positive.
    plotRect_.right = std::max(plotRect_.right, plotRect_.left + 2);
    plotRect_.bottom = std::max(plotRect_.bottom, plotRect_.top + 1);
    // Three rows, for the instrument name, date and counter, sit above the value lines.
    const int panelTop = statusRect_.bottom + kMargin + 3 * (h + 10);
    valueRect_ = {metrics_.nameWidth + 15, panelTop, metrics_.nameWidth + metrics_.valueWidth + 20,
                  height_};
    labelRect_ = {kMargin, panelTop, metrics_.nameWidth + 10, height_};
    traces_.clear();
    layoutDirty_ = false;
}

void ReviewView::Paint(GraphCanvas& canvas) {
    if (width_ <= 0 || height_ <= 0) {
        return;
    }
    if (layoutDirty_) {
        Layout(canvas);
    }
    // Later layers draw over earlier ones: tints and diagnostics under the grid, traces above
    // them, then comments and the pointer. The ticks are computed once for both the grid and the
    // labels.
    canvas.Fill({0, 0, width_, height_}, kWhite);
    const std::vector<TimeTick> ticks = TimeTicks(
        from_, to_, plotRect_.Width(),
        [&canvas](const std::string& label) { return canvas.MeasureLine(label).width; },
        2 * kMargin);
    DrawProbeBands(canvas);
    DrawDiagnostics(canvas);
    DrawGrid(canvas, ticks);
    DrawTraces(canvas);
    DrawComments(canvas);
    DrawPointer(canvas);
    DrawTimeLabels(canvas, ticks);
    DrawYLabels(canvas);
    DrawPanel(canvas);
    canvas.TextBlock(statusRect_, StatusText());
}

void ReviewView::DrawPanel(GraphCanvas& canvas) {
    const int h = metrics_.lineHeight;
    const int top = statusRect_.bottom + kMargin;
    const int lastRow = height_ - 1;
    canvas.Line({0, top}, {width_ - 1, top}, kBlack, 1);
    canvas.Line({labelRect_.right, labelRect_.top}, {labelRect_.right, lastRow}, kBlack, 1);
    canvas.Line({valueRect_.right, top}, {valueRect_.right, lastRow}, kBlack, 1);
    // Row dividers below the name, date and counter rows.
    for (int row = 1; row <= 3; ++row) {
        const int y = top + row * (h + 10);
        canvas.Line({0, y}, {valueRect_.right, y}, kBlack, 1);
    }
    const Rect nameBox{kMargin, statusRect_.bottom + 10, valueRect_.right,
                       statusRect_.bottom + 10 + h};
    canvas.Text(nameBox, VariableCatalogue::InstrumentName(series_.Instrument()),
                HorizontalAlign::Left, VerticalAlign::Centre, kBlack);
    const ReviewRecord* record = ShownRecord();
    if (record == nullptr) {
        return;
    }
    const ReviewValuePanel panel = ValuePanel(*record);
    const Rect dateBox{kMargin, statusRect_.bottom + h + 20, valueRect_.right,
                       statusRect_.bottom + 2 * h + 20};
    const Rect counterBox{dateBox.left, dateBox.top + h + 10, dateBox.right,
                          dateBox.bottom + h + 10};
    canvas.Text(dateBox, panel.date, HorizontalAlign::Left, VerticalAlign::Centre, kBlack);
    canvas.Text(counterBox, panel.counter, HorizontalAlign::Left, VerticalAlign::Centre, kBlack);
    const auto& traces = TracesFor(record->probe);
    for (std::size_t line = 0; line < panel.lines.size(); ++line) {
        Colour colour = kUnplottedNameColour;
        // Walking down means the lowest-numbered trace showing the slot sets the colour. A value
        // no trace shows keeps kUnplottedNameColour.
        for (int trace = kTraceCount - 1; trace >= 0; --trace) {
            if (traces[static_cast<std::size_t>(trace)].slot == panel.lines[line].slot) {
                colour = kTraceColours[static_cast<std::size_t>(trace)];
            }
        }
        const int lineTop = LineTop(static_cast<int>(line));
        canvas.Text({labelRect_.left, lineTop, labelRect_.right, lineTop + h},
                    panel.lines[line].name, HorizontalAlign::Left, VerticalAlign::Top, colour);
        canvas.Text({valueRect_.left, lineTop, valueRect_.right, lineTop + h},
                    panel.lines[line].text, HorizontalAlign::Left, VerticalAlign::Top, kBlack);
    }
}

void ReviewView::DrawYLabels(GraphCanvas& canvas) {
    const int h = metrics_.lineHeight;
    const auto& traces = TracesFor(CurrentProbe());
    // Falls back to the same trace as ButtonText, so the swatch, the button and the axis labels
    // agree.
    int shown = selectedTrace_;
    while (shown > 0 && !traces[static_cast<std::size_t>(shown)].Used()) {
        --shown;
    }
    const PlotTrace& trace = traces[static_cast<std::size_t>(shown)];
    canvas.Frame(swatchRect_, kBlack);
    canvas.Fill(swatchRect_.Shrunk(1), kTraceColours[static_cast<std::size_t>(shown)]);
    const int left = valueRect_.right + 1;
    DrawValueAxisLabels(canvas, plotRect_, left, plotRect_.left - 10, h, trace.axisMin,
                        trace.axisMax);
}

// A block has no duration of its own; it is marked between the records
// around it, at least three pixels wide so that it shows at every zoom.
// Blocks that meet or overlap on the chart are filled as one.
void ReviewView::DrawDiagnostics(GraphCanvas& canvas) {
    std::vector<bool> columns(static_cast<std::size_t>(plotRect_.Width() + 1), false);
    for (const DiagnosticsBlock& block : series_.DiagnosticsBlocks()) {
        // A block is skipped when its `before` time is earlier than from_ or its `after` time is
        // later than to_. It is drawn from the column of `after` to the column of `before`.
        if (block.before < from_ || block.after > to_) {
            continue;
        }
        int left = XOfTime(block.after);
        int right = XOfTime(block.before) + 1;
        // A span under three pixels is widened around its middle. Columns 100..101 become 99..101.
        if (right - left < 3) {
            const int middle = (left + right) / 2;
            left = middle - 1;
            right = middle + 2;
        }
        left = std::max(left, plotRect_.left);
        right = std::min(right, plotRect_.right + 1);
        for (int x = left; x < right; ++x) {
            columns[static_cast<std::size_t>(x - plotRect_.left)] = true;
        }
    }
    // Adjacent marked columns are filled as one rectangle.
    for (std::size_t i = 0; i < columns.size();) {
        if (!columns[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < columns.size() && columns[end]) {
            ++end;
        }
        canvas.Fill({plotRect_.left + static_cast<int>(i), plotRect_.top,
                     plotRect_.left + static_cast<int>(end), plotRect_.bottom + 1},
                    kDiagnosticsColour);
        i = end;
    }
}

void ReviewView::DrawGrid(GraphCanvas& canvas, const std::vector<TimeTick>& ticks) {
    for (const TimeTick& tick : ticks) {
        // Each tick gets a light line across the plot and a short black mark below it.
        const int x = XOfTime(tick.time);
        canvas.Line({x, plotRect_.top}, {x, plotRect_.bottom}, kGridColour, 1);
        canvas.Line({x, plotRect_.bottom}, {x, plotRect_.bottom + kMargin - 1}, kBlack, 1);
    }
    for (int i = 0; i <= kGridDivisions; ++i) {
        const int y = plotRect_.top + GridTenth(i, plotRect_.Height());
        // The outermost division lines are black and the inner ones light; they run a margin into
        // the label area.
        canvas.Line({plotRect_.left - kMargin, y}, {plotRect_.right, y},
                    i == 0 || i == kGridDivisions ? kBlack : kGridColour, 1);
    }
    canvas.Line({plotRect_.left, plotRect_.top}, {plotRect_.left, plotRect_.bottom}, kBlack, 1);
    canvas.Line({plotRect_.right, plotRect_.top}, {plotRect_.right, plotRect_.bottom}, kBlack, 1);
}

void ReviewView::DrawTraces(GraphCanvas& canvas) {
    const bool records = detailValid_;
    const std::size_t visible = records ? series_.Detail().size() : series_.RecordCount();
    // Pixels per record. In detail mode this counts every loaded record, not only those in view.
    const double spread = static_cast<double>(plotRect_.Width()) /
                          static_cast<double>(std::max<std::size_t>(1, visible));
    // Sparse records get the live chart's pen; dense ones thin lines that
    // keep their detail.
    const int joinWidth = records && spread >= kThinPen ? kThinPen : 1;
    auto inView = [&](int x) { return x >= plotRect_.left && x <= plotRect_.right; };
    for (int index = 0; index < kTraceCount; ++index) {
        TraceColumns columns(plotRect_.left, plotRect_.Width() + 1);
        // A record whose probe does not use this trace index breaks the line instead of joining
        // across it.
        auto traceOf = [&](int probe) -> const PlotTrace* {
            const PlotTrace& trace = TracesFor(probe)[static_cast<std::size_t>(index)];
            return trace.Used() ? &trace : nullptr;
        };
        if (records) {
            for (const ReviewRecord& record : series_.Detail()) {
                const int x = XOfTime(record.time);
                if (!inView(x)) {
                    continue;
                }
                const PlotTrace* plotted = traceOf(record.probe);
                if (plotted == nullptr) {
                    columns.Gap();
                    continue;
                }
                const int y =
                    MapY(*plotted, record.values.values[static_cast<std::size_t>(plotted->slot)]);
                columns.Add(x, record.probe, y, y, y, y);
            }
        } else {
            for (const OverviewBucket& bucket : series_.Overview()) {
                // A bucket sits at the middle of its time span. Its stroke covers its minimum to
                // its maximum, and it is joined at the midpoint of the two.
                const int x = XOfTime(bucket.firstTime + (bucket.lastTime - bucket.firstTime) / 2);
                if (!inView(x)) {
                    continue;
                }
                const PlotTrace* plotted = traceOf(bucket.probe);
                if (plotted == nullptr) {
                    columns.Gap();
                    continue;
                }
                const std::size_t slot = static_cast<std::size_t>(plotted->slot);
                const int low = MapY(*plotted, bucket.min[slot]);
                const int high = MapY(*plotted, bucket.max[slot]);
                const int middle = (low + high) / 2;
                columns.Add(x, bucket.probe, middle, middle, low, high);
            }
        }
        columns.Draw(canvas, kTraceColours[static_cast<std::size_t>(index)], joinWidth);
    }
}

std::vector<std::uint32_t> ReviewView::ProbeColumnsOfView() const {
    // Rebuilt on each call from the current range and layout, so it follows zooming and resizing
    // without any cache.
    return ProbeColumns(series_, plotRect_, from_, to_,
                        [this](ReviewSeconds time) { return XOfTime(time); });
}

// Each probe type's runs in a light tint of their own under the traces, so
// that a probe change shows without hiding what was recorded; runs narrower
// than a pixel share one mixed tint. One fill per stretch of equal columns.
void ReviewView::DrawProbeBands(GraphCanvas& canvas) {
    if (series_.ProbeChanges().empty()) {
        return;
    }
    const std::vector<std::uint32_t> columns = ProbeColumnsOfView();
    std::size_t start = 0;
    // `start` opens a stretch of equal columns. A differing column, or reaching the end at i ==
    // size, fills that stretch. Columns without a probe are left white.
    for (std::size_t i = 1; i <= columns.size(); ++i) {
        if (i < columns.size() && columns[i] == columns[start]) {
            continue;
        }
        if (columns[start] != 0) {
            const int left = plotRect_.left + static_cast<int>(start);
            const int right = plotRect_.left + static_cast<int>(i);
            canvas.Fill({left, plotRect_.top, right, plotRect_.bottom + 1},
                        ProbeBandColour(columns[start]));
        }
        start = i;
    }
}

std::string ReviewView::ProbesAt(int x) const {
    if (series_.ProbeChanges().empty() || x < plotRect_.left || x > plotRect_.right) {
        return std::string();
    }
    // The column under x is named with each probe in bit order, prefixed "Probe:" for one probe
    // and "Probes:" for several.
    const std::uint32_t probes = ProbeColumnsOfView()[static_cast<std::size_t>(x - plotRect_.left)];
    std::string names;
    for (int bit = 0; bit < kProbeSetBits; ++bit) {
        if ((probes & ProbeBit(bit)) != 0) {
            names += (names.empty() ? "" : ", ") + VariableCatalogue::ProbeName(bit);
        }
    }
    if (names.empty()) {
        return std::string();
    }
    return (std::popcount(probes) > 1 ? "Probes: " : "Probe: ") + names;
}

void ReviewView::DrawComments(GraphCanvas& canvas) {
    // One mark a column, however many comments fall in it.
    std::vector<bool> marked(static_cast<std::size_t>(plotRect_.Width() + 1), false);
    for (const CommentMark& mark : series_.Comments()) {
        if (mark.time < from_ || mark.time > to_) {
            continue;
        }
        // An in-view comment whose column falls outside the plot is pinned to the plot edge, as
        // CommentAt does.
        const int x = std::clamp(XOfTime(mark.time), plotRect_.left, plotRect_.right);
        if (marked[static_cast<std::size_t>(x - plotRect_.left)]) {
            continue;
        }
        marked[static_cast<std::size_t>(x - plotRect_.left)] = true;
        canvas.Line({x, plotRect_.top}, {x, plotRect_.bottom}, kCommentColour, 1);
        // A 7-pixel block in the strip under the plot, centred on the comment's column.
        canvas.Fill({x - 3, plotRect_.bottom + 2, x + 4, plotRect_.bottom + kCommentStrip},
                    kCommentColour);
    }
}

void ReviewView::DrawPointer(GraphCanvas& canvas) {
    if (!pointer_ || pointer_->x < plotRect_.left || pointer_->x > plotRect_.right) {
        return;
    }
    const ReviewRecord* record = RecordAtX(pointer_->x);
    if (record == nullptr) {
        return;
    }
    // The line goes through the found record's time, not the pointer, so it snaps to the record
    // the panel shows.
    const int x = XOfTime(record->time);
    canvas.Line({x, plotRect_.top}, {x, plotRect_.bottom}, kPointerColour, 1);
}

void ReviewView::DrawTimeLabels(GraphCanvas& canvas, const std::vector<TimeTick>& ticks) {
    const int top = plotRect_.bottom + kCommentStrip;
    const int bottom = top + metrics_.lineHeight;
    for (const TimeTick& tick : ticks) {
        const int x = XOfTime(tick.time);
        const int half = canvas.MeasureLine(tick.label).width / 2;
        // Labels at the chart's ends stay inside the window.
        const int left = std::clamp(x - half, 0, std::max(0, width_ - 2 * half));
        canvas.Text({left, top, left + 2 * half + 1, bottom}, tick.label, HorizontalAlign::Centre,
                    VerticalAlign::Top, kBlack);
    }
}

}  // namespace harvold
