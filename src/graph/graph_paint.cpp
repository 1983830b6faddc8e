/*
 * Paints GraphModel's state onto a GraphCanvas. Paint updates a persistent picture in a fixed
 * order: it scrolls once the chart is full, lays out, redraws whichever parts are flagged, replays
 * kept marks, hatches after a probe change, and then adds the due stroke, the crosses and the
 * status line. Each drawing step blanks its own area first and clears its own flag. Strokes are
 * also kept as size-free DrawnMarks, which ScrollChart shifts with the copied half and RedrawMarks
 * replays after the picture is discarded.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "common/text_format.h"
#include "graph/chart_drawing.h"
#include "graph/graph_model.h"
#include "graph/value_panel.h"
#include "instrument/instrument_traits.h"
#include "instrument/variable_catalogue.h"

// How the live display's state becomes pixels. Every size comes from the
// measured extent of a template text in the display font, so the layout
// follows whatever font the surface uses.

namespace harvold {
namespace {

constexpr int kMargin = 5;
constexpr int kMarkerHalf = 4;
// How far the copied half of the chart reaches past it, to keep whole strokes.
constexpr int kScrollBleed = 4;

}  // namespace

int GraphModel::LineTop(int line) const {
    return valueRect_.top + kMargin + line * (metrics_.lineHeight + 10);
}

void GraphModel::Paint(GraphCanvas& canvas) {
    // Before a size is known nothing is drawn, and every flag stays set for the first real paint.
    if (clientWidth_ <= 0 || clientHeight_ <= 0) {
        return;
    }
    if (!pictureValid_) {
        canvas.Fill({0, 0, clientWidth_, clientHeight_}, kWhite);
        pictureValid_ = true;
    }
    // Scrolling comes first because Scroll clears all but the copied half to white and ScrollChart
    // flags every part, so the steps below redraw labels, grid and values onto it. With span 80
    // this runs at count_ 81.
    if (count_ > span_) {
        ScrollChart(canvas);
    }
    // Layout also draws the grid and both label sets and clears their flags, so the checks below
    // skip them.
    if (layoutDirty_) {
        Layout(canvas);
    }
    if (xLabelsDirty_) {
        DrawXLabels(canvas);
    }
    if (gridDirty_) {
        DrawGrid(canvas);
    }
    if (yLabelsDirty_) {
        DrawYLabels(canvas);
    }
    if (namesDirty_) {
        DrawNames(canvas);
    }
    if (valuesDirty_) {
        DrawValues(canvas);
    }
    // Replayed marks go before the new stroke so it can join from the restored trace ends.
    if (redrawDue_) {
        RedrawMarks(canvas);
    }
    // Hatching before the stroke leaves the new probe's first stroke unshaded.
    DrawProbeShading(canvas);
    // While a diagnostics listing is held no stroke is drawn, and strokeDue_ is still cleared
    // below, so that record is never plotted.
    if (strokeDue_ && !keepText_) {
        DrawStrokes(canvas, kThinPen);
        thickNext_ = false;
    } else if (thickNext_) {
        // Zeroing: every repaint without a record advances the chart with a
        // thick flat stroke, so zeroing periods stand out.
        DrawStrokes(canvas, kThickPen);
    }
    strokeDue_ = false;
    if (crossMarks_) {
        DrawCrossMarks(canvas);
    }
    DrawStatusLine(canvas);
}

void GraphModel::ScrollChart(GraphCanvas& canvas) {
    // Keeps the right half: with span 80, half is 40, count_ drops from 81 to 41, firstRecord_
    // grows by 40, and a mark at position 80 moves to 40, where the trace ends now sit.
    const int half = static_cast<int>(span_ * 0.5);
    const int tailX = plotRect_.left + static_cast<int>(static_cast<float>(half) * xScale_);
    for (Point& tail : tailPoint_) {
        tail.x = tailX;
    }
    count_ = half + 1;
    firstRecord_ += half;
    // The marks follow the copied half; those scrolled off the chart are gone.
    const int shift = span_ - half;
    std::erase_if(drawn_, [shift](const DrawnMark& mark) { return mark.position < shift; });
    for (DrawnMark& mark : drawn_) {
        mark.position -= shift;
    }
    xLabelsDirty_ = true;
    gridDirty_ = true;
    yLabelsDirty_ = true;
    namesDirty_ = true;
    valuesDirty_ = true;
    canvas.Scroll(scrollRect_, {plotRect_.left, scrollRect_.top});
}

void GraphModel::Layout(GraphCanvas& canvas) {
    // The widest axis label: six digits and a sign.
    const Size yLabel = canvas.MeasureLine("-000000");
    // One line height serves every row and box, taken from the axis label template.
    metrics_.lineHeight = yLabel.height;
    metrics_.yLabelWidth = yLabel.width;
    metrics_.nameWidth = canvas.MeasureLine("XXXXX ").width;
    metrics_.valueWidth = canvas.MeasureLine("-XXXXXX.XX ").width;
    metrics_.xLabelWidth = canvas.MeasureLine("XXXXX").width;
    const int h = metrics_.lineHeight;
    const int width = clientWidth_;
    const int height = clientHeight_;

    // The button sits in the top right corner and the colour swatch 10 pixels left of it; the
    // status line takes the rest of the row, which is y 5 to 28 for the standard 69 by 23 button.
    buttonRect_ = {width - buttonSize_.width - kMargin, kMargin, width - kMargin,
                   kMargin + buttonSize_.height};
    swatchRect_ = {width - 2 * buttonSize_.width - 10, kMargin, width - buttonSize_.width - 10,
                   kMargin + buttonSize_.height};
    statusRect_ = {kMargin, kMargin, swatchRect_.left - kMargin, swatchRect_.bottom};

    // The chart starts below the button row: at 38 for the standard button. The
    // axis labels sit between the value column's edge and the tick marks, with
    // a margin on either side.
    const int valueColumnRight = metrics_.nameWidth + metrics_.valueWidth + 20;
    // The axis label column lies between the value column and the plot; the bottom keeps a line
    // plus 10 pixels for the record numbers.
    plotRect_ = {valueColumnRight + kMargin + metrics_.yLabelWidth + 10, statusRect_.bottom + 10,
                 width - kMargin, height - (h + 10)};
    // An even width makes Width() / 2 in scrollRect_ an exact middle.
    if (plotRect_.Width() % 2 != 0) {
        --plotRect_.right;
    }
    // A window too small for a chart still gets a sane one-pixel scale.
    plotRect_.right = std::max(plotRect_.right, plotRect_.left + 2);
    plotRect_.bottom = std::max(plotRect_.bottom, plotRect_.top + 1);

    // The value panel starts below three rows: the model name, the date and the record counter.
    const int panelTop = statusRect_.bottom + kMargin + 3 * (h + 10);
    valueRect_ = {metrics_.nameWidth + 15, panelTop, valueColumnRight, height};
    labelRect_ = {kMargin, panelTop, metrics_.nameWidth + 10, height};
    // This is the right half of the plot, widened by the bleed on the right, top and bottom so
    // that thick strokes and markers at its edges are copied whole.
    scrollRect_ = {plotRect_.left + plotRect_.Width() / 2, plotRect_.top - kScrollBleed,
                   plotRect_.right + kScrollBleed, plotRect_.bottom + kScrollBleed};

    // Traces are rescaled for the new plot height before the axis labels below are drawn from
    // them.
    SetScales(ScaleInstrument(), probe_);
    // Pixels per record: a 400-pixel plot over span 80 gives 5.
    xScale_ = static_cast<float>(plotRect_.Width()) / static_cast<float>(span_);
    DrawGrid(canvas);
    DrawYLabels(canvas);
    DrawXLabels(canvas);
    layoutDirty_ = false;
}

void GraphModel::DrawGrid(GraphCanvas& canvas) {
    const int h = metrics_.lineHeight;
    const int lastRow = clientHeight_ - 1;
    const int top = statusRect_.bottom + kMargin;
    // Draws the rule under the button row, then the column edges of the names and the values down
    // to the last pixel row.
    canvas.Line({0, top}, {clientWidth_ - 1, top}, kBlack, 1);
    canvas.Line({labelRect_.right, labelRect_.top}, {labelRect_.right, lastRow}, kBlack, 1);
    canvas.Line({valueRect_.right, top}, {valueRect_.right, lastRow}, kBlack, 1);
    const Rect nameBox{kMargin, statusRect_.bottom + 10, valueRect_.right,
                       statusRect_.bottom + 10 + h};
    // Configure may change the instrument without clearing the chart.
    canvas.Fill(nameBox, kWhite);
    canvas.Text(nameBox, VariableCatalogue::InstrumentName(instrument_), HorizontalAlign::Left,
                VerticalAlign::Centre, kBlack);
    for (int row = 1; row <= 3; ++row) {
        const int y = top + row * (h + 10);
        canvas.Line({0, y}, {valueRect_.right, y}, kBlack, 1);
    }
    // Draws eleven lines each way, both edges included. The vertical lines run kMargin-1 pixels
    // below the plot and the horizontal lines start kMargin left of it, forming ticks.
    for (int i = 0; i <= kGridDivisions; ++i) {
        const int x = plotRect_.left + GridTenth(i, plotRect_.Width());
        canvas.Line({x, plotRect_.top}, {x, plotRect_.bottom + kMargin - 1}, kBlack, 1);
        const int y = plotRect_.top + GridTenth(i, plotRect_.Height());
        canvas.Line({plotRect_.left - kMargin, y}, {plotRect_.right, y}, kBlack, 1);
    }
    gridDirty_ = false;
}

void GraphModel::DrawXLabels(GraphCanvas& canvas) {
    const int top = plotRect_.bottom + kMargin;
    const int bottom = top + metrics_.lineHeight;
    canvas.Fill({plotRect_.left, top, clientWidth_, bottom}, kWhite);
    // Record numbers outgrow the five-digit template after a long log; the box
    // widens rather than cutting digits off.
    auto boxWidth = [&](const std::string& label) {
        return std::max(metrics_.xLabelWidth, canvas.MeasureLine(label).width);
    };
    // Labels are record numbers: with firstRecord_ 40 and span 80 they read 40, 48, 56 and so on
    // up to 120.
    const std::string first = FormatText("%d", firstRecord_);
    canvas.Text({plotRect_.left, top, plotRect_.left + boxWidth(first), bottom}, first,
                HorizontalAlign::Left, VerticalAlign::Top, kBlack);
    for (int i = 1; i < kGridDivisions; ++i) {
        const std::string label = FormatText("%d", firstRecord_ + GridTenth(i, span_));
        const int x = plotRect_.left + GridTenth(i, plotRect_.Width());
        const int halfBox = boxWidth(label) / 2;
        canvas.Text({x - halfBox, top, x + halfBox + 1, bottom}, label, HorizontalAlign::Centre,
                    VerticalAlign::Top, kBlack);
    }
    const std::string last = FormatText("%d", firstRecord_ + span_);
    canvas.Text({plotRect_.right - boxWidth(last), top, plotRect_.right, bottom}, last,
                HorizontalAlign::Right, VerticalAlign::Top, kBlack);
    xLabelsDirty_ = false;
}

void GraphModel::DrawYLabels(GraphCanvas& canvas) {
    const int h = metrics_.lineHeight;
    const PlotTrace& trace = Trace(selectedTrace_);
    canvas.Frame(swatchRect_, kBlack);
    // The swatch beside the button shows the selected trace's colour, matching its strokes and its
    // name.
    canvas.Fill(swatchRect_.Shrunk(1), kTraceColours[static_cast<size_t>(selectedTrace_)]);
    const int left = valueRect_.right + 1;
    canvas.Fill({left, statusRect_.bottom + kMargin + 1, plotRect_.left - kMargin,
                 plotRect_.bottom + h / 2},
                kWhite);
    // Labels end 10 pixels short of the plot, leaving room for the kMargin-long ticks.
    DrawValueAxisLabels(canvas, plotRect_, left, plotRect_.left - 10, h, trace.axisMin,
                        trace.axisMax);
    yLabelsDirty_ = false;
}

void GraphModel::DrawNames(GraphCanvas& canvas) {
    const int h = metrics_.lineHeight;
    canvas.Fill({labelRect_.left, labelRect_.top + 1, labelRect_.right, clientHeight_}, kWhite);
    canvas.Fill({labelRect_.right + 1, valueRect_.top + 1, valueRect_.right, clientHeight_},
                kWhite);
    const std::vector<ValueLine> lines =
        ValuePanelLines(instrument_, ToInt(mode_), probe_, record_.values);
    for (size_t line = 0; line < lines.size(); ++line) {
        Colour colour = kUnplottedNameColour;
        // Walking from the last trace down lets the lowest index win when two traces plot the same
        // slot.
        for (int trace = kTraceCount - 1; trace >= 0; --trace) {
            if (Trace(trace).slot == lines[line].slot) {
                colour = kTraceColours[static_cast<size_t>(trace)];
            }
        }
        const int top = LineTop(static_cast<int>(line));
        canvas.Text({labelRect_.left, top, labelRect_.right, top + h}, lines[line].name,
                    HorizontalAlign::Left, VerticalAlign::Top, colour);
    }
    namesDirty_ = false;
}

void GraphModel::DrawValues(GraphCanvas& canvas) {
    const int h = metrics_.lineHeight;
    const Rect dateBox{kMargin, statusRect_.bottom + h + 20, valueRect_.right,
                       statusRect_.bottom + 2 * h + 20};
    const Rect counterBox{dateBox.left, dateBox.top + h + 10, dateBox.right,
                          dateBox.bottom + h + 10};
    canvas.Fill(dateBox, kWhite);
    canvas.Fill(counterBox, kWhite);
    canvas.Fill({valueRect_.left, valueRect_.top + 1, valueRect_.right, clientHeight_}, kWhite);
    // The flag is cleared before the keepText_ return, so a held listing leaves the column blank
    // until it is flagged again.
    valuesDirty_ = false;
    if (keepText_) {
        return;
    }
    // Day before month, as in the files' comment lines, the status line and the axes.
    const std::string date = FormatText("%02d/%02d %02d:%02d:%02d", record_.day, record_.month,
                                        record_.hour, record_.minute, record_.second);
    canvas.Text(dateBox, date, HorizontalAlign::Left, VerticalAlign::Centre, kBlack);
    canvas.Text(counterBox, RecordCounterText(instrument_, record_), HorizontalAlign::Left,
                VerticalAlign::Centre, kBlack);
    const std::vector<ValueLine> lines =
        ValuePanelLines(instrument_, ToInt(mode_), probe_, record_.values);
    for (size_t line = 0; line < lines.size(); ++line) {
        const int top = LineTop(static_cast<int>(line));
        canvas.Text({valueRect_.left, top, valueRect_.right, top + h}, lines[line].text,
                    HorizontalAlign::Left, VerticalAlign::Top, kBlack);
    }
    // A record's error takes over the status line, which is drawn later in this same paint.
    if (std::string status = RecordStatusText(instrument_, record_); !status.empty()) {
        statusText_ = std::move(status);
        statusShown_ = true;
    }
}

// Hatches what was drawn with the previous probe, since those strokes belong
// to other variables than the ones now plotted.
void GraphModel::DrawProbeShading(GraphCanvas& canvas) {
    // Runs only for models with a probe, once per probe change, since shownProbe_ catches up
    // below.
    if (!TraitsOf(instrument_).hasProbe || probe_ == shownProbe_) {
        return;
    }
    // count_ is one past the last stroke's position, so the hatch ends at that stroke's x; with no
    // strokes it is one pixel wide at the left edge.
    const int right =
        plotRect_.left +
        (count_ == 0 ? 0 : static_cast<int>(static_cast<float>(count_ - 1) * xScale_));
    canvas.Hatch({plotRect_.left, plotRect_.top, right + 1, plotRect_.bottom + 1});
    shownProbe_ = probe_;
    if (count_ > 0) {
        // Only a hatch over drawn strokes is kept for replay.
        DrawnMark hatch;
        hatch.hatch = true;
        hatch.position = count_ - 1;
        drawn_.push_back(hatch);
    }
}

void GraphModel::DrawStrokes(GraphCanvas& canvas, int penWidth) {
    const int x = MapX();
    bool marker = false;
    // In Log mode, a stroke that opens a new record number gets square markers, except for the
    // first record since the chart was cleared, while lastMarked_ is still 0.
    if (mode_ == ConnectionMode::Log && record_.recordNo != lastMarked_) {
        marker = lastMarked_ != 0;
        lastMarked_ = record_.recordNo;
    }
    DrawnMark drawn;
    // The first stroke is kept at position 1 and drawn from the left edge; count_ then jumps to 2,
    // one past it.
    drawn.position = count_ == 0 ? 1 : count_;
    drawn.penWidth = penWidth;
    drawn.fromLeftEdge = count_ == 0;
    drawn.marker = marker;
    for (int i = 0; i < kTraceCount; ++i) {
        const size_t index = static_cast<size_t>(i);
        const PlotTrace& trace = Trace(i);
        if (!trace.Used()) {
            // An unused trace loses its tail, so if it is used again its line starts afresh.
            tailValid_[index] = false;
            continue;
        }
        const Colour colour = kTraceColours[index];
        const float value = record_.values[static_cast<size_t>(trace.slot)];
        const Point to{x, MapY(i, value)};
        Point from = to;
        // The first stroke is a flat line from the left edge; a trace with no valid tail draws a
        // single point.
        if (count_ == 0) {
            from = {plotRect_.left, to.y};
        } else if (tailValid_[index]) {
            from = tailPoint_[index];
        }
        // The level is kept unclamped, as a share of the axis, and LevelY clamps it on replay. A
        // non-finite share, such as one from equal axisMin and axisMax, is kept as 0.
        const double level = (static_cast<double>(value) - trace.axisMin) /
                             static_cast<double>(trace.axisMax - trace.axisMin);
        drawn.used[index] = true;
        drawn.joined[index] = count_ != 0 && tailValid_[index];
        drawn.level[index] = std::isfinite(level) ? level : 0.0;
        canvas.Line(from, to, colour, penWidth);
        if (marker) {
            canvas.Frame(
                {x - kMarkerHalf, to.y - kMarkerHalf, x + kMarkerHalf + 1, to.y + kMarkerHalf + 1},
                colour);
        }
        tailPoint_[index] = to;
        tailValid_[index] = true;
    }
    drawn_.push_back(drawn);
    count_ = count_ == 0 ? 2 : count_ + 1;
}

// Draws the kept marks at the current size, in their order, and leaves the
// trace ends where the last stroke now ends.
void GraphModel::RedrawMarks(GraphCanvas& canvas) {
    // previous holds each trace's last replayed point, and an unused mark breaks that trace's
    // line, as in DrawStrokes.
    redrawDue_ = false;
    std::array<std::optional<Point>, kTraceCount> previous{};
    for (const DrawnMark& mark : drawn_) {
        if (mark.hatch) {
            // A hatch spans from the left edge to its kept position.
            canvas.Hatch({plotRect_.left, plotRect_.top, PositionX(mark.position) + 1,
                          plotRect_.bottom + 1});
            continue;
        }
        const int x = PositionX(mark.position);
        for (size_t i = 0; i < kTraceCount; ++i) {
            if (!mark.used[i]) {
                previous[i].reset();
                continue;
            }
            const Point to{x, LevelY(mark.level[i])};
            Point from = to;
            if (mark.fromLeftEdge) {
                from = {plotRect_.left, to.y};
            } else if (mark.joined[i] && previous[i]) {
                from = *previous[i];
            }
            canvas.Line(from, to, kTraceColours[i], mark.penWidth);
            if (mark.marker) {
                canvas.Frame({x - kMarkerHalf, to.y - kMarkerHalf, x + kMarkerHalf + 1,
                              to.y + kMarkerHalf + 1},
                             kTraceColours[i]);
            }
            if (mark.crossed) {
                DrawCross(canvas, to, static_cast<int>(i));
            }
            previous[i] = to;
        }
    }
    // The trace ends are set to the last replayed strokes, so the next DrawStrokes joins on from
    // them.
    for (size_t i = 0; i < kTraceCount; ++i) {
        tailValid_[i] = previous[i].has_value();
        if (previous[i]) {
            tailPoint_[i] = *previous[i];
        }
    }
}

void GraphModel::DrawCrossMarks(GraphCanvas& canvas) {
    for (size_t i = 0; i < traces_.size(); ++i) {
        if (!traces_[i].Used() || !tailValid_[i]) {
            continue;
        }
        DrawCross(canvas, tailPoint_[i], static_cast<int>(i));
    }
    // Marking the last kept stroke as crossed lets a replay redraw its crosses.
    if (!drawn_.empty() && !drawn_.back().hatch) {
        drawn_.back().crossed = true;
    }
}

void GraphModel::DrawCross(GraphCanvas& canvas, Point at, int trace) const {
    const Colour colour = kTraceColours[static_cast<size_t>(trace)];
    // Each cross is an X 9 pixels across, centred on the point.
    const int d = kMarkerHalf;
    canvas.Line({at.x - d, at.y - d}, {at.x + d, at.y + d}, colour, 1);
    canvas.Line({at.x - d, at.y + d}, {at.x + d, at.y - d}, colour, 1);
}

void GraphModel::DrawStatusLine(GraphCanvas& canvas) {
    canvas.Fill(statusRect_, kWhite);
    // The status area is blanked on every paint; its text appears only while it is shown.
    if (statusShown_ && !statusText_.empty()) {
        canvas.TextBlock(statusRect_, statusText_);
    }
}

void GraphModel::PaintTextPanel(GraphCanvas& canvas) const {
    // The panel starts 15 pixels inside the plot and covers it, unless it is fitted to its text.
    Rect frame = plotRect_.Shrunk(15);
    if (panelFitsText_) {
        // The frames and margins take 10 pixels a side, the text 5 more.
        const Size text = canvas.MeasureBlock(panelText_);
        // A 200 by 48 text gets a 240 by 88 panel, capped at the frame, centred across and kept at
        // the top.
        const int width = std::min(text.width + 2 * 15 + 10, frame.Width());
        const int height = std::min(text.height + 2 * 15 + 10, frame.Height());
        frame.left += (frame.Width() - width) / 2;
        frame.right = frame.left + width;
        frame.bottom = frame.top + height;
    }
    canvas.Fill(frame, kWhite);
    canvas.Frame(frame, kBlack);
    frame = frame.Shrunk(5);
    canvas.Frame(frame, kBlack);
    const Rect area = frame.Shrunk(5);
    const Size text = canvas.MeasureBlock(panelText_);
    Rect box = area;
    // The text is centred only when it leaves more than 10 pixels each way; otherwise it starts at
    // the area's corner and is clipped.
    if (area.Width() > text.width + 10 && area.Height() > text.height + 10) {
        box.left += (area.Width() - text.width) / 2;
        box.top += (area.Height() - text.height) / 2;
    }
    canvas.TextBlock(box, panelText_);
}

}  // namespace harvold
