/*
 * Exercises ReviewView over series opened from fixture logs or from logs written on the fly,
 * painting into a RecordingCanvas and asserting on the drawing operations it records. Each test
 * lays a view out for a window, then drives its range through ZoomAt, PanPixels, HandleKey,
 * SetRange and Home, moves the pointer, and queries RecordAtX, ValuePanel, CommentAt, ProbesAt and
 * the status texts. Every view here is resized before it is painted or queried, and Repaint clears
 * the recorded ops so a check sees only the latest frame. Several tests count ops to show that
 * drawing grows with the plot width rather than with the number of records or probe runs.
 */
#include "review/review_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text_format.h"
#include "graph/recording_canvas.h"
#include "instrument/variable_catalogue.h"
#include "review_test_util.h"
#include "support/temp_dir.h"
#include "support/wid7_lines.h"

namespace harvold {
namespace {

using test::TempDir;

using Kind = RecordingCanvas::Kind;
using test::OpenFixture;

// Window size shared by the fixture and most tests; the plot-rect, tick-label and panel
// expectations below assume these numbers.
constexpr int kWidth = 800;
constexpr int kHeight = 400;

// A view laid out for an 800 x 400 window in the recording canvas's font.
struct Fixture {
    // Options default to an empty GraphSettings; the view is resized and painted once here, so
    // canvas already holds a first frame when a test starts.
    explicit Fixture(const std::string& file, GraphSettings options = {})
        : series(OpenFixture(file)), view(series, options) {
        view.Resize(kWidth, kHeight);
        view.Paint(canvas);
    }
    RecordingCanvas canvas;
    // Must stay declared before view: members are initialised in declaration order, and view is
    // built from series.
    ReviewSeries series;
    ReviewView view;
};

// Clearing first makes the returned copy hold this paint alone; the ops also stay in f.canvas for
// Of() queries.
std::vector<RecordingCanvas::Op> Repaint(Fixture& f) {
    f.canvas.ops.clear();
    f.view.Paint(f.canvas);
    return f.canvas.ops;
}

// The run spans 180 seconds, so the view starts on the whole run and every zoom and pan below is
// clamped to first..last.
TEST(ReviewViewTest, ZoomPanAndHomeKeepTheRangeInsideTheRun) {
    Fixture f("review/wid7_new_year.dat");
    ReviewView& view = f.view;
    const ReviewSeconds first = f.series.FirstTime();
    const ReviewSeconds last = f.series.LastTime();
    ASSERT_EQ(last - first, 180);
    EXPECT_EQ(view.From(), first);
    EXPECT_EQ(view.To(), last);
    const Rect plot = view.PlotRect();
    // 48 + 66 + 36 + 15 pixels of labels and panel; 5 pixels of margin.
    EXPECT_EQ(plot.left, 165);
    EXPECT_EQ(plot.right, kWidth - 5);

    // The time under the pointer stays under it.
    const int x = plot.left + plot.Width() / 4;
    const ReviewSeconds pinned = view.TimeAtX(x);
    view.ZoomAt(2.0, x);
    EXPECT_EQ(view.To() - view.From(), 90);
    EXPECT_NEAR(static_cast<double>(view.TimeAtX(x)), static_cast<double>(pinned), 1.0);

    // Dragging right by the whole chart shows earlier times, up to the start.
    view.PanPixels(plot.Width());
    EXPECT_EQ(view.From(), first);
    EXPECT_EQ(view.To(), first + 90);
    // A negative count moves toward later times: a third of the width at a 90-second span is 30
    // seconds.
    view.PanPixels(-plot.Width() / 3);
    EXPECT_EQ(view.From(), first + 30);
    // The PanRight key moves the range 9 seconds here, from first + 30 to first + 39.
    view.HandleKey(ReviewKey::PanRight);
    EXPECT_EQ(view.From(), first + 39);
    // Ten widths to the right overshoot the run; the range stops with To on the last record.
    view.PanPixels(-10 * plot.Width());
    EXPECT_EQ(view.To(), last);

    // Twenty zoom-ins would go far below the floor; kReviewMinSpan stops the span shrinking.
    for (int i = 0; i < 20; ++i) {
        view.HandleKey(ReviewKey::ZoomIn);
    }
    EXPECT_EQ(view.To() - view.From(), kReviewMinSpan);
    // Zooming out by the inverse step, anchored at the left edge, grows back to the whole run and
    // no further.
    for (int i = 0; i < 20; ++i) {
        view.ZoomAt(1.0 / kReviewZoomStep, plot.left);
    }
    EXPECT_EQ(view.From(), first);
    EXPECT_EQ(view.To(), last);
    // Zooming in anchored at the right edge keeps To on the last record.
    view.ZoomAt(3.0, plot.right);
    EXPECT_EQ(view.To(), last);
    view.HandleKey(ReviewKey::Home);
    EXPECT_EQ(view.From(), first);
    EXPECT_EQ(view.To(), last);
}

TEST(ReviewViewTest, RecordUnderPointerFillsTheValuePanel) {
    Fixture f("review/wid7_new_year.dat");
    ReviewView& view = f.view;
    const Rect plot = view.PlotRect();
    // Records sit at 0, 60, 100 and 180 seconds or so: the left edge gives record 1, five pixels
    // short of the 60-second point still gives record 2, and 40 pixels past the plot clamps to the
    // last record, 4.
    const struct {
        int x;
        int recordNo;
    } cases[] = {
        {plot.left, 1},
        {view.XOfTime(f.series.FirstTime() + 60) - 5, 2},
        {view.XOfTime(f.series.FirstTime() + 100), 3},
        {plot.right + 40, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const ReviewRecord* record = view.RecordAtX(c.x);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->values.recordNo, c.recordNo);
    }

    // One second after the 60-second record; the panel shows that record's own stamp, 23:59:00,
    // and its counter "P 1 [2]".
    view.PointerAt(view.XOfTime(f.series.FirstTime() + 61), plot.top + 10);
    const ReviewRecord* shown = view.ShownRecord();
    ASSERT_NE(shown, nullptr);
    const ReviewValuePanel panel = view.ValuePanel(*shown);
    EXPECT_EQ(panel.instrumentName, "WID-7");
    EXPECT_EQ(panel.date, "31/12 23:59:00");
    EXPECT_EQ(panel.counter, "P 1 [2]");
    EXPECT_EQ(panel.fullTime, "31/12/2026 23:59:00");
    ASSERT_GE(panel.lines.size(), 4u);
    EXPECT_EQ(panel.lines[0].text, "390");
    EXPECT_EQ(panel.lines[1].text, "8.50");
    // The last panel line names the record's probe with its number in brackets.
    EXPECT_EQ(panel.lines.back().text, VariableCatalogue::ProbeName(1) + " [1]");
    // The panel is drawn with those texts.
    const std::vector<RecordingCanvas::Op> ops = Repaint(f);
    const auto drawn = [&](const std::string& text) {
        return std::any_of(ops.begin(), ops.end(), [&](const RecordingCanvas::Op& op) {
            return op.kind == Kind::Text && op.text == text;
        });
    };
    EXPECT_TRUE(drawn("31/12 23:59:00"));
    EXPECT_TRUE(drawn("390"));

    // Without a pointer the view falls back to the last record, number 4, and its probe, 2.
    view.PointerLeft();
    ASSERT_NE(view.ShownRecord(), nullptr);
    EXPECT_EQ(view.ShownRecord()->values.recordNo, 4);
    EXPECT_EQ(view.CurrentProbe(), 2);
}

// Other models' panels: the LUN-3 log gives an empty counter, while the MAB-6 log adds a bracketed
// C count and takes its status from the catalogue's error text for code 3.
TEST(ReviewViewTest, ValuePanelTextsOfOtherModels) {
    Fixture lun("datafile/lun3_log.dat");
    // ShownRecord is dereferenced unchecked, so both fixtures must hold at least one record.
    const ReviewValuePanel lunPanel = lun.view.ValuePanel(*lun.view.ShownRecord());
    EXPECT_EQ(lunPanel.date, "05/12 14:30:07");
    EXPECT_EQ(lunPanel.counter, "");
    ASSERT_FALSE(lunPanel.lines.empty());
    EXPECT_EQ(lunPanel.lines[0].text, "412");

    Fixture mab("datafile/mab6_log.dat");
    const ReviewValuePanel mabPanel = mab.view.ValuePanel(*mab.view.ShownRecord());
    EXPECT_EQ(mabPanel.counter, "P 3 [18] [C 2]");
    EXPECT_EQ(mabPanel.status, VariableCatalogue::ErrorCodeText(kMab6, 3));
}

TEST(ReviewViewTest, CommentUnderPointerGivesItsText) {
    Fixture f("review/wid7_new_year.dat");
    // Drawn at the record before it, read with its own stamp.
    const ReviewSeconds at = ToReviewSeconds({2026, 12, 31, 23, 59, 0});
    const int x = f.view.XOfTime(at);
    const Rect plot = f.view.PlotRect();
    const std::string readout = "31/12/2026 23:59:30\nprobe swapped\nfor the night";
    // Hits reach kCommentHitHalfWidth pixels either side of x, both below the plot and just inside
    // its top; one pixel further sideways, or two above the top, misses.
    EXPECT_EQ(f.view.CommentAt(x + kCommentHitHalfWidth, plot.bottom + 4),
              std::optional<std::string>(readout));
    EXPECT_EQ(f.view.CommentAt(x, plot.top + 1).value_or(""), readout);
    EXPECT_FALSE(f.view.CommentAt(x + kCommentHitHalfWidth + 1, plot.bottom + 4).has_value());
    EXPECT_FALSE(f.view.CommentAt(x, plot.top - 2).has_value());
    // Out of the visible range, out of reach.
    f.view.SetRange(f.series.FirstTime(), f.series.FirstTime() + 20);
    EXPECT_FALSE(f.view.CommentAt(f.view.XOfTime(at), plot.bottom + 4).has_value());

    // After Home and a repaint, some fill below plot.bottom must cover the comment's x: the marker
    // is drawn under the chart.
    const std::vector<RecordingCanvas::Op> fills = [&] {
        f.view.Home();
        Repaint(f);
        return f.canvas.Of(Kind::Fill);
    }();
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [&](const RecordingCanvas::Op& op) {
        return op.rect.left <= x && op.rect.right > x && op.rect.top > plot.bottom;
    }));
}

TEST(ReviewViewTest, TracesFollowTheProbeAsTheLiveChartDoes) {
    // Probe 7 gets slots 0 and 6 with the others unused; probe 1, not configured, keeps the
    // catalogue's WID-7 defaults.
    GraphSettings options;
    options.probe = 7;
    options.graphVar = {0, 6, kNoSlot, kNoSlot};
    Fixture f("datafile/dyk2_transfer.dat", options);
    const auto& dyk = f.view.TracesFor(7);
    EXPECT_EQ(dyk[0].slot, 0);
    EXPECT_EQ(dyk[1].slot, 6);
    EXPECT_FALSE(dyk[2].Used());
    EXPECT_EQ(dyk[1].axisMax, 3000);
    const auto& wid = f.view.TracesFor(1);
    const auto defaults = VariableCatalogue::DefaultTraces(kWid7, 1);
    for (size_t i = 0; i < kTraceCount; ++i) {
        EXPECT_EQ(wid[i].slot, defaults[i]);
    }

    // Each run has its light band under the traces, nothing is hatched, and
    // the single porometer record after the block still draws its point.
    const Rect plot = f.view.PlotRect();
    EXPECT_TRUE(f.canvas.Of(Kind::Hatch).empty());
    const auto& ops = f.canvas.ops;
    // The first line in the first trace colour; every band fill must come before it, so bands lie
    // under the traces.
    const auto firstTrace = std::find_if(ops.begin(), ops.end(), [](const RecordingCanvas::Op& op) {
        return op.kind == Kind::Line && op.colour == kTraceColours[0];
    });
    ASSERT_NE(firstTrace, ops.end());
    std::vector<Rect> bands;
    for (auto op = ops.begin(); op != ops.end(); ++op) {
        // Bands are fills starting at the plot top that are neither white nor the diagnostics
        // colour.
        if (op->kind == Kind::Fill && op->rect.top == plot.top && op->colour != kWhite &&
            op->colour != Colour{255, 236, 160}) {
            EXPECT_LT(op, firstTrace);
            bands.push_back(op->rect);
        }
    }
    // Three runs: from the plot's left, from Detail()[1] and from Detail()[3]; the last band ends
    // at plot.right + 1, one past the last column traces use.
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0].left, plot.left);
    EXPECT_EQ(bands[1].left, f.view.XOfTime(f.series.Detail()[1].time));
    EXPECT_EQ(bands[2].left, f.view.XOfTime(f.series.Detail()[3].time));
    EXPECT_EQ(bands[2].right, plot.right + 1);
    // A lone record has no neighbour to join, so it is drawn as a zero-length vertical line at
    // least 3 wide.
    const int lastX = f.view.XOfTime(f.series.Detail()[3].time);
    EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [&](const RecordingCanvas::Op& op) {
        return op.kind == Kind::Line && op.colour == kTraceColours[0] && op.from.x == lastX &&
               op.to.x == lastX && op.width >= 3;
    }));
    // The readout names the probe under the pointer.
    EXPECT_EQ(f.view.ProbesAt(f.view.XOfTime(f.series.Detail()[2].time)), "Probe: WEL");
    EXPECT_EQ(f.view.ProbesAt(plot.left), "Probe: DYK");

    // Pointing into the block follows the WID-7's traces.
    f.view.PointerAt(f.view.XOfTime(f.series.Detail()[2].time), plot.top + 5);
    Repaint(f);
    EXPECT_EQ(f.view.ButtonText(), wid[0].name);
    EXPECT_NE(f.view.StatusText().find("Probe: WEL"), std::string::npos);
}

// A WID-7 log of four records a minute from 1 January on, in January alone;
// record n carries the probe type probeOf(n).
template <typename ProbeOf>
void WriteProbeLog(const std::string& path, size_t count, ProbeOf probeOf) {
    // Minute n / 4 gives four records a minute; the assertion keeps the days under 28 so the log
    // stays in January, and the CO2 value cycles through n % 2000.
    std::string text = test::kWid7LogHeader;
    ASSERT_LT(count / 4 / 1440, 28u);
    for (size_t n = 0; n < count; ++n) {
        text += test::Wid7RecordLine(n, n / 4, n % 2000, probeOf(n));
    }
    test::WriteFile(path, text);
}

// Each block of ten records splits 3, 3 and 4, so 100,000 records make 30,000 runs alternating
// probe types 1 and 3; ProbeChanges holds one fewer entry than runs.
TEST(ReviewViewTest, DrawingCallsAreBoundedByTheWidthNotByRecordsOrRuns) {
    TempDir dir;
    const std::string path = dir.File("swaps.dat");
    // Runs of 3, 3 and 4 records: 30,000 runs in 100,000 records.
    const size_t count = 100'000;
    WriteProbeLog(path, count, [](size_t n) {
        // With k = n / 10, n % 10 of 0-2, 3-5 and 6-9 gives run 3k, 3k + 1 and 3k + 2; e.g. n = 17
        // is run 5, odd, so probe 3.
        const size_t run = n / 10 * 3 + (n % 10 < 3 ? 0 : n % 10 < 6 ? 1 : 2);
        return run % 2 == 0 ? 1 : 3;
    });
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, test::ReviewClock(), kSeedYearPc).ok);
    ASSERT_EQ(series.RecordCount(), count);
    ASSERT_EQ(series.ProbeChanges().size() + 1, 30'000u);
    for (const int width : {400, 1600}) {
        SCOPED_TRACE(width);
        ReviewView view(series, {});
        view.Resize(width, kHeight);
        RecordingCanvas canvas;
        view.Paint(canvas);
        const Rect plot = view.PlotRect();
        // Columns run from plot.left through plot.right inclusive, hence the + 1.
        const auto columns = static_cast<size_t>(plot.Width() + 1);
        EXPECT_TRUE(canvas.Of(Kind::Hatch).empty());
        // Two lines per column and trace, a band per column, and the frame,
        // grid, labels and panel.
        EXPECT_LE(canvas.ops.size(), 2 * kTraceCount * columns + columns + 200);
        // Runs narrower than a pixel merge into one mixed band.
        std::vector<RecordingCanvas::Op> bands;
        // Bands again: fills at the plot top that are not white.
        for (const RecordingCanvas::Op& op : canvas.Of(Kind::Fill)) {
            if (op.rect.top == plot.top && op.colour != kWhite) {
                bands.push_back(op);
            }
        }
        // (The last column holds the run's last instant alone.)
        ASSERT_GE(bands.size(), 1u);
        ASSERT_LE(bands.size(), 2u);
        EXPECT_EQ(bands[0].rect.left, plot.left);
        EXPECT_GE(bands[0].rect.right, plot.right);
        // Runs too narrow for a pixel merge into this grey mixed band, and the readout at mid-plot
        // lists both probes.
        EXPECT_EQ(bands[0].colour, (Colour{236, 236, 236}));
        EXPECT_EQ(view.ProbesAt(plot.left + plot.Width() / 2), "Probes: WEL, KAP1");
        // Every column of the run holds a trace stroke: the traces stay in view.
        std::vector<bool> drawn(columns, false);
        // Mark each column holding the end point of a first-trace stroke; more than nine in ten
        // columns must be marked.
        for (const RecordingCanvas::Op& op : canvas.Of(Kind::Line)) {
            if (op.colour == kTraceColours[0] && op.to.x >= plot.left && op.to.x <= plot.right) {
                drawn[static_cast<size_t>(op.to.x - plot.left)] = true;
            }
        }
        EXPECT_GT(std::count(drawn.begin(), drawn.end(), true),
                  static_cast<long>(columns * 9 / 10));
    }
}

// Every first-trace stroke must stay within the plot rect, edges included.
TEST(ReviewViewTest, PaintDrawsTracesTicksAndDiagnosticsInsideTheChart) {
    Fixture f("export/wid7_capture_diag.dat");
    const Rect plot = f.view.PlotRect();
    const std::vector<RecordingCanvas::Op> lines = f.canvas.Of(Kind::Line);
    int traceLines = 0;
    for (const RecordingCanvas::Op& op : lines) {
        if (op.colour == kTraceColours[0]) {
            ++traceLines;
            EXPECT_GE(std::min(op.from.x, op.to.x), plot.left);
            EXPECT_LE(std::max(op.from.x, op.to.x), plot.right);
            EXPECT_GE(std::min(op.from.y, op.to.y), plot.top);
            EXPECT_LE(std::max(op.from.y, op.to.y), plot.bottom);
        }
    }
    // Two records five minutes apart: one stroke from the first to the second.
    EXPECT_GE(traceLines, 1);
    const bool joined = std::any_of(lines.begin(), lines.end(), [&](const RecordingCanvas::Op& op) {
        return op.colour == kTraceColours[0] && op.from.x == plot.left && op.to.x == plot.right;
    });
    EXPECT_TRUE(joined);

    // The Diagnostics block lies between the two records.
    const std::vector<RecordingCanvas::Op> fills = f.canvas.Of(Kind::Fill);
    // The diagnostics fill spans the whole plot, from its left edge to one past its right.
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [&](const RecordingCanvas::Op& op) {
        return op.colour == Colour{255, 236, 160} && op.rect.left == plot.left &&
               op.rect.right == plot.right + 1;
    }));

    const std::vector<RecordingCanvas::Op> texts = f.canvas.Of(Kind::Text);
    // A tick labelled with date and minutes, and one status block giving the full visible range.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const RecordingCanvas::Op& op) {
        return op.text == "30/11 09:05";
    }));
    const std::vector<RecordingCanvas::Op> status = f.canvas.Of(Kind::TextBlock);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].text, "30/11/2026 09:05:00 - 30/11/2026 09:10:00");
}

// A LUN-3 log of header lines only: the series opens with no records, and the view falls back to a
// 60-second span.
TEST(ReviewViewTest, RunWithoutRecordsDrawsAnEmptyChart) {
    TempDir dir;
    const std::string path = dir.File("empty.dat");
    test::WriteFile(path,
                    ";Logged LUN-3 Data\r\n;SoftwareVersion=1.05\r\n;Logging Stopped [Error]\r\n");
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, test::ReviewClock(), kSeedYearPc).ok);
    ReviewView view(series, {});
    view.Resize(kWidth, kHeight);
    RecordingCanvas canvas;
    view.Paint(canvas);
    EXPECT_EQ(view.To() - view.From(), 60);
    EXPECT_EQ(view.RecordAtX(view.PlotRect().left + 5), nullptr);
    EXPECT_EQ(view.ShownRecord(), nullptr);
    // No line may be drawn in the first trace colour when there are no records.
    for (const RecordingCanvas::Op& op : canvas.Of(Kind::Line)) {
        EXPECT_NE(op.colour, kTraceColours[0]);
    }
}

// One record a minute, kReviewDetailLimit + 20,000 of them, so the view starts on its overview
// rather than on single records.
TEST(ReviewViewTest, LargeRunDrawsTheOverviewAndRecordsOnceZoomedIn) {
    TempDir dir;
    const std::string path = dir.File("big.dat");
    std::string text = test::kWid7LogHeader;
    const size_t count = kReviewDetailLimit + 20'000;
    for (size_t n = 0; n < count; ++n) {
        text += test::Wid7RecordLine(n, n, n % 2000, 1);
    }
    test::WriteFile(path, text);
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, test::ReviewClock(), kSeedYearPc).ok);
    ReviewView view(series, {});
    view.Resize(kWidth, kHeight);
    RecordingCanvas canvas;
    view.Paint(canvas);
    EXPECT_FALSE(view.ShowsRecords());
    // A stroke or two per pixel column and trace, however many records.
    const size_t overviewLines = canvas.Of(Kind::Line).size();
    // Four traces times two strokes per pixel column bound the overview, however many records it
    // covers.
    EXPECT_LT(overviewLines, 4u * 2u * static_cast<size_t>(kWidth));
    // Even in the overview, RecordAtX still yields a record.
    const ReviewRecord* sample = view.RecordAtX(view.PlotRect().left + 10);
    ASSERT_NE(sample, nullptr);

    // An hour holds 60 records: they are read again and drawn one by one.
    const ReviewSeconds hour = ToReviewSeconds({2026, 3, 2, 5, 0, 0});
    view.SetRange(hour, hour + 3600);
    // LoadError is printed if re-reading the hour fails, so the reason shows in the test output.
    EXPECT_TRUE(view.ShowsRecords()) << view.LoadError();
    const ReviewRecord* record = view.RecordAtX(view.XOfTime(hour + 60 * 7));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(FormatFullTime(record->time), "02/03/2026 05:07:00");
    canvas.ops.clear();
    view.Paint(canvas);
    EXPECT_FALSE(canvas.Of(Kind::Line).empty());
}

// Both cases put 120 records in one minute: at the start of a run held in memory, or 2000 minutes
// in, followed by kReviewDetailLimit single-record minutes that force a re-read.
TEST(ReviewViewTest, PointerTellsApartTheRecordsOfOneMinute) {
    TempDir dir;
    const ReviewSeconds firstMinute = ToReviewSeconds({2026, 1, 1, 0, 0, 0});
    const struct {
        const char* name;
        std::vector<size_t> perMinute;
        size_t groupStart;  // the first of the 120 records of one minute
    } cases[] = {
        {"all in memory", {120, 3}, 0},
        // Read again through an index entry inside the minute.
        {"re-read", {}, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> perMinute = c.perMinute;
        if (perMinute.empty()) {
            perMinute.assign(c.groupStart, 1);
            perMinute.push_back(120);
            perMinute.push_back(3);
            perMinute.resize(perMinute.size() + kReviewDetailLimit, 1);
        }
        const std::string path = dir.File(std::string(c.name) + ".dat");
        test::WriteMinuteLog(path, perMinute);
        ReviewSeries series;
        ASSERT_TRUE(series.Open(path, test::ReviewClock(), kSeedYearPc).ok);
        ReviewView view(series, {});
        view.Resize(kWidth, kHeight);
        RecordingCanvas canvas;
        view.Paint(canvas);
        // The 120 records' minute, counted from the first.
        const ReviewSeconds minute = firstMinute + 60.0 * static_cast<double>(c.groupStart);
        view.SetRange(minute - 5, minute + 85);
        ASSERT_TRUE(view.ShowsRecords()) << view.LoadError();
        // 120 records in 60 seconds lie half a second apart, so minute + 30 lands on the 61st,
        // record groupStart + 60, whose time is spread to minute + 30 although its stamp is the
        // whole minute.
        view.PointerAt(view.XOfTime(minute + 30), view.PlotRect().top + 10);
        const ReviewRecord* shown = view.ShownRecord();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->values.recordNo, static_cast<int>(c.groupStart + 60));
        EXPECT_DOUBLE_EQ(shown->time, minute + 30);
        // The panel shows the stamp the record carries.
        const ReviewValuePanel panel = view.ValuePanel(*shown);
        EXPECT_EQ(panel.fullTime, FormatFullTime(minute));
        const CalendarTime stamp = FromReviewSeconds(minute);
        EXPECT_EQ(panel.date, FormatText("%02d/%02d %02d:%02d:00", stamp.day, stamp.month,
                                         stamp.hour, stamp.minute));
        // Each of the minute's records has a pixel column of its own.
        view.SetRange(minute, minute + 60);
        int previousX = -1;
        for (size_t n = c.groupStart; n < c.groupStart + 120; ++n) {
            const ReviewRecord* record =
                view.RecordAtX(view.XOfTime(minute + 0.5 * static_cast<double>(n - c.groupStart)));
            ASSERT_NE(record, nullptr);
            ASSERT_EQ(record->values.recordNo, static_cast<int>(n)) << n;
            const int x = view.XOfTime(record->time);
            ASSERT_GT(x, previousX);
            previousX = x;
        }
    }
}

}  // namespace
}  // namespace harvold
