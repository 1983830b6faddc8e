/*
 * Drives GraphModel through a RecordingCanvas that keeps every draw operation, and checks layout,
 * axis labels, trace strokes, scrolling, status text and redraws after resizing. Each test
 * configures an instrument and the value slots of the four traces, then adds record lines and
 * paints; a slot of 1000 leaves that trace empty. Assertions read only the latest paint, because
 * the fixture's Paint clears the recorded operations first. Pixel numbers follow from the
 * fixture's 700 x 400 layout: a chart of 179..695 by 38..378, with 6.45 pixels a record.
 */
#include "graph/graph_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/value_panel.h"
#include "recording_canvas.h"
#include "support/kolva3_lines.h"

namespace harvold {
namespace {

using Kind = RecordingCanvas::Kind;

// The tick marks reach this far left of the chart.
constexpr int kMarginForTicks = 5;

using test::Kolva3Line;

// A WID-7 (or DYK-2) record with the given CO2 and probe type.
std::string Wid7Line(int co2, int probe) {
    return "1\t1\t12\t6\t10\t30\t" + std::to_string(co2) +
           "\t50\t20\t1\t2\t3\t4\t5\t6\t7\t8\t1010\t" + std::to_string(probe);
}

// With the recording canvas' font a 700 x 400 client gives the chart
// (179, 38)-(695, 378): 516 pixels for 80 records, 340 for the axis.
class GraphModelTest : public ::testing::Test {
  protected:
    // Every test starts at a 700 x 400 client that has been painted once, so the pixel numbers in
    // the tests apply from the start.
    void SetUp() override {
        model.Resize(700, 400);
        Paint();
    }

    // Paints and returns what was drawn.
    const RecordingCanvas& Paint() {
        // Clearing first means each paint's operations are checked on their own; a test that
        // paints twice sees only the second paint.
        canvas.ops.clear();
        model.Paint(canvas);
        return canvas;
    }

    void ConfigureKolvaLog() {
        // Log mode with traces on slots 0, 2, 11 and 12; the tests below rely on axes of 0..2000
        // for trace 0, -200..200 for trace 2 and -100..1000 for trace 3.
        model.Configure(
            {.instrument = kKolva3, .mode = ConnectionMode::Log, .graphVar = {0, 2, 11, 12}});
        Paint();
    }

    void AddKolva(int recordNo, const std::string& co2, bool stored = false) {
        // Fails the test if the line is refused, then paints so that canvas holds what this record
        // caused.
        ASSERT_TRUE(model.AddRecord(kKolva3, Kolva3Line(recordNo, co2),
                                    {.stored = stored, .showStatus = true}));
        Paint();
    }

    GraphModel model;
    RecordingCanvas canvas;
};

TEST_F(GraphModelTest, LaysOutFromMeasuredTextExtents) {
    struct Case {
        int width;
        int height;
        Rect plot;
        Rect button;
        Rect swatch;
        Rect status;
    };
    // A width of 701 gives an odd chart width, so the chart's right edge stays at 695 while the
    // button, swatch and status boxes move one pixel right with the client.
    const std::vector<Case> cases{
        {700, 400, {179, 38, 695, 378}, {626, 5, 695, 28}, {552, 5, 621, 28}, {5, 5, 547, 28}},
        // An odd chart width loses its last column.
        {701, 300, {179, 38, 695, 278}, {627, 5, 696, 28}, {553, 5, 622, 28}, {5, 5, 548, 28}},
    };
    for (const Case& c : cases) {
        model.Resize(c.width, c.height);
        Paint();
        EXPECT_EQ(model.PlotRect(), c.plot) << c.width;
        EXPECT_EQ(model.ButtonRect(), c.button) << c.width;
        EXPECT_EQ(model.SwatchRect(), c.swatch) << c.width;
        EXPECT_EQ(model.StatusRect(), c.status) << c.width;
        // XScale is the chart width over the 80-record span, 516 / 80 = 6.45, the same in both
        // cases.
        EXPECT_FLOAT_EQ(model.XScale(), 516.0f / 80.0f);
    }
    // A bigger button pushes the chart down.
    model.SetButtonSize({80, 30});
    Paint();
    EXPECT_EQ(model.PlotRect().top, 45);
    EXPECT_EQ(model.ButtonRect(), (Rect{616, 5, 696, 35}));
}

TEST_F(GraphModelTest, GridAndAxisLabelsFollowTheLayout) {
    ConfigureKolvaLog();
    // Strokes(1) picks the one-pixel lines, which here are the grid.
    const std::vector<RecordingCanvas::Op> grid = canvas.Strokes(1);
    // Chart verticals at tenths of the width, the last on the right edge,
    // reaching 4 pixels below the chart.
    const RecordingCanvas::Op* lastVertical = nullptr;
    for (const auto& line : grid) {
        if (line.from.x == 695 && line.to.x == 695) {
            lastVertical = &line;
        }
    }
    ASSERT_NE(lastVertical, nullptr);
    EXPECT_EQ(lastVertical->from.y, 38);
    EXPECT_EQ(lastVertical->to.y, 382);
    const std::vector<std::string> texts = canvas.Texts();
    // There are eleven labels for trace 0's 0..2000 axis, a tenth of the range apart, drawn from
    // the top down; std::search requires them to be consecutive in Texts().
    const std::vector<std::string> expected{"2000", "1800", "1600", "1400", "1200", "1000",
                                            "800",  "600",  "400",  "200",  "0"};
    EXPECT_NE(std::search(texts.begin(), texts.end(), expected.begin(), expected.end()),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "KOLVA-3"), texts.end());
    // Each axis label's box holds a signed six-digit value and clears the
    // value column's edge and the tick marks.
    for (const RecordingCanvas::Op& text : canvas.Of(Kind::Text)) {
        if (text.text == "2000" || text.text == "1000") {
            EXPECT_GE(text.rect.Width(), 7 * RecordingCanvas::kCharWidth) << text.text;
            EXPECT_GT(text.rect.left, 122) << text.text;
            EXPECT_LT(text.rect.right, 179 - kMarginForTicks) << text.text;
        }
    }

    // Another instrument on the same chart: its name replaces the old one.
    model.Configure({.instrument = kMab6, .graphVar = {0, 6, 7, 8}});
    const RecordingCanvas& drawn = Paint();
    const auto name = std::find_if(drawn.ops.begin(), drawn.ops.end(),
                                   [](const auto& op) { return op.text == "MAB-6"; });
    ASSERT_NE(name, drawn.ops.end());
    ASSERT_NE(name, drawn.ops.begin());
    // Right before the new name comes a fill of the same rectangle, which blanks the old name
    // before the new one is drawn.
    const RecordingCanvas::Op& before = *(name - 1);
    EXPECT_EQ(before.kind, Kind::Fill);
    EXPECT_EQ(before.rect, name->rect);
}

TEST_F(GraphModelTest, YLabelsRunFromTheMaximumDownToANegativeMinimum) {
    // KOLVA-3 Ci spans -100..1000: tenths of 110 above the minimum.
    model.Configure(
        {.instrument = kKolva3, .mode = ConnectionMode::Log, .graphVar = {12, 1000, 1000, 1000}});
    const std::vector<std::string> texts = Paint().Texts();
    const std::vector<std::string> expected{"1000", "890", "780", "670", "560", "450",
                                            "340",  "230", "120", "10",  "-100"};
    EXPECT_NE(std::search(texts.begin(), texts.end(), expected.begin(), expected.end()),
              texts.end());
    // The button names the selected trace, here trace 0 on slot 12.
    EXPECT_EQ(model.ButtonText(), "Ci");
}

TEST_F(GraphModelTest, FirstRecordIsAFlatStrokeFromTheLeftEdge) {
    ConfigureKolvaLog();
    AddKolva(1, "1000");
    // There is one thin stroke per configured trace, four in all.
    std::vector<RecordingCanvas::Op> strokes = canvas.Strokes(kThinPen);
    ASSERT_EQ(strokes.size(), 4u);
    // CO2 1000 on a 0..2000 axis of 340 pixels.
    EXPECT_EQ(strokes[0].from, (Point{179, 208}));
    EXPECT_EQ(strokes[0].to, (Point{185, 208}));
    EXPECT_EQ(strokes[0].colour, kTraceColours[0]);
    // Count is one more than the number of records added, since the first record takes positions 0
    // and 1.
    EXPECT_EQ(model.Count(), 2);

    AddKolva(2, "2000");
    strokes = canvas.Strokes(kThinPen);
    EXPECT_EQ(strokes[0].from, (Point{185, 208}));
    // Position 2 is at 179 + trunc(12.9) = 191, and 2000 maps to the chart top, 38.
    EXPECT_EQ(strokes[0].to, (Point{191, 38}));
    AddKolva(3, "0");
    // Position 3 is at 179 + trunc(19.35) = 198, and 0 maps to the chart bottom, 378.
    EXPECT_EQ(canvas.Strokes(kThinPen)[0].to, (Point{198, 378}));
}

TEST_F(GraphModelTest, MapsValuesIntoTheChartClamped) {
    ConfigureKolvaLog();
    struct Case {
        int trace;
        float value;
        int y;
    };
    // Trace 0: 0..2000, trace 2: -200..200, trace 3: -100..1000.
    const std::vector<Case> cases{
        {0, 0, 378},    {0, 2000, 38}, {0, 2500, 38},  {0, -10, 378}, {0, 1, 378},
        {0, 12, 376},   {2, 0, 208},   {2, -200, 378}, {2, 199, 39},  {2, -1e6f, 378},
        {3, -100, 378}, {3, 1000, 38}, {3, 450, 208},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model.MapY(c.trace, c.value), c.y) << c.trace << " " << c.value;
    }
}

TEST_F(GraphModelTest, ScrollsByHalfTheSpanAfterTheLastPosition) {
    ConfigureKolvaLog();
    for (int record = 1; record <= 80; ++record) {
        AddKolva(record, "1000");
        // There is no scroll while positions stay within the span; the 80th record lands on
        // position 80, the right edge.
        EXPECT_TRUE(canvas.Of(Kind::Scroll).empty()) << record;
    }
    EXPECT_EQ(model.Count(), 81);

    // Record 81 would fall on position 81, past the span, so the chart first scrolls left by half
    // the span, 40 positions.
    AddKolva(81, "1000");
    const std::vector<RecordingCanvas::Op> scrolls = canvas.Of(Kind::Scroll);
    ASSERT_EQ(scrolls.size(), 1u);
    // The source starts at position 40, 179 + trunc(40 * 6.45) = 437, and moves to the left edge;
    // it reaches 4 pixels beyond the chart on each side (34..382, up to 699).
    EXPECT_EQ(scrolls[0].rect, (Rect{437, 34, 699, 382}));
    EXPECT_EQ(scrolls[0].to, (Point{179, 34}));
    EXPECT_EQ(model.FirstRecord(), 40);
    const std::vector<std::string> texts = canvas.Texts();
    // The x labels now start at record 40 and step by a tenth of the span, 8.
    const std::vector<std::string> labels{"40", "48", "56",  "64",  "72", "80",
                                          "88", "96", "104", "112", "120"};
    EXPECT_NE(std::search(texts.begin(), texts.end(), labels.begin(), labels.end()), texts.end());
    // The 81st record is drawn at position 41, continuing from position 40.
    const std::vector<RecordingCanvas::Op> strokes = canvas.Strokes(kThinPen);
    ASSERT_EQ(strokes.size(), 4u);
    EXPECT_EQ(strokes[0].from, (Point{437, 208}));
    EXPECT_EQ(strokes[0].to, (Point{443, 208}));
    // Count is 42: positions 0..40 are kept, plus the new one at 41.
    EXPECT_EQ(model.Count(), 42);
}

TEST_F(GraphModelTest, ScrollOnAStatusRepaintDoesNotPlotTheLastRecordTwice) {
    ConfigureKolvaLog();
    for (int record = 1; record <= 80; ++record) {
        AddKolva(record, "1000");
    }
    // After the 80th record, a status repaint performs the pending scroll but strokes nothing; the
    // next record then goes to position 41, 179 + trunc(264.45) = 443, and is not plotted twice.
    model.SetStatus(true, LineKind::Ignored, "80 Records");
    const RecordingCanvas& drawn = Paint();
    EXPECT_EQ(drawn.Of(Kind::Scroll).size(), 1u);
    EXPECT_TRUE(drawn.Strokes(kThinPen).empty());
    AddKolva(81, "1000");
    EXPECT_EQ(canvas.Strokes(kThinPen)[0].to.x, 443);
}

TEST_F(GraphModelTest, ConfigureSetsSpanAndKeepsTheScaledTraceDrawn) {
    struct SpanCase {
        int code;
        int span;
    };
    // Span codes 0..3 give 80, 150, 300 and 600 records, and code 4 falls back to 80.
    for (const SpanCase& c :
         std::vector<SpanCase>{{0, 80}, {1, 150}, {2, 300}, {3, 600}, {4, 80}}) {
        model.Configure({.instrument = kKolva3, .plotSpan = c.code, .graphVar = {0, 2, 11, 12}});
        EXPECT_EQ(model.Span(), c.span) << c.code;
    }
    model.Configure(
        {.instrument = kKolva3, .mode = ConnectionMode::Log, .graphVar = {0, 2, 11, 12}});
    // Three steps from trace 0 select trace 3.
    model.SelectNextTrace();
    model.SelectNextTrace();
    model.SelectNextTrace();
    ASSERT_EQ(model.SelectedTrace(), 3);
    // Traces 2 and 3 emptied: the axis steps down to trace 1.
    model.Configure(
        {.instrument = kKolva3, .mode = ConnectionMode::Log, .graphVar = {0, 2, 1000, 1000}});
    EXPECT_EQ(model.SelectedTrace(), 1);
    // A new probe starts again at trace 0.
    model.Configure({.instrument = kKolva3,
                     .probe = 4,
                     .mode = ConnectionMode::Log,
                     .graphVar = {0, 2, 1000, 1000}});
    EXPECT_EQ(model.SelectedTrace(), 0);
}

TEST_F(GraphModelTest, ConfigureWithoutTracesDrawsNoStroke) {
    model.Configure(
        {.instrument = kKolva3, .mode = ConnectionMode::Log, .graphVar = {1000, 1000, 1000, 1000}});
    Paint();
    // With every slot at 1000 there is no trace, yet the selection stays at 0 and a record strokes
    // nothing.
    EXPECT_EQ(model.SelectedTrace(), 0);
    AddKolva(1, "1000");
    EXPECT_TRUE(canvas.Strokes(kThinPen).empty());
}

TEST_F(GraphModelTest, SelectNextTraceSkipsToTheFirstAtAnEmptyTrace) {
    model.Configure(
        {.instrument = kKolva3, .mode = ConnectionMode::Log, .graphVar = {0, 2, 1000, 12}});
    // Trace 2 is empty, so stepping from trace 1 wraps to 0 and never reaches trace 3, even though
    // trace 3 has a slot.
    const std::vector<int> expected{1, 0, 1, 0};
    for (int selected : expected) {
        model.SelectNextTrace();
        EXPECT_EQ(model.SelectedTrace(), selected);
    }
    Paint();
    // After the fifth step trace 1 is selected: the button shows its name, and the swatch, shrunk
    // by one pixel, is filled in trace 1's colour.
    model.SelectNextTrace();
    Paint();
    EXPECT_EQ(model.ButtonText(), "Hr");
    const std::vector<RecordingCanvas::Op> fills = canvas.Of(Kind::Fill);
    EXPECT_NE(std::find_if(fills.begin(), fills.end(),
                           [&](const auto& op) {
                               return op.rect == model.SwatchRect().Shrunk(1) &&
                                      op.colour == kTraceColours[1];
                           }),
              fills.end());
}

TEST_F(GraphModelTest, ReadsDecimalCommasAndReportsBadLines) {
    ConfigureKolvaLog();
    // A decimal comma is read like a point, so "1,5" becomes 1.5.
    AddKolva(1, "1,5");
    EXPECT_FLOAT_EQ(model.Record().values[0], 1.5f);
    EXPECT_EQ(canvas.Strokes(kThinPen).size(), 4u);

    // Three fields are too few to split as a KOLVA-3 record. AddRecord still returns true, but the
    // status line shows the error even though showStatus is false, and no stroke is drawn.
    ASSERT_TRUE(model.AddRecord(kKolva3, "1\t2\t3", {.stored = false, .showStatus = false}));
    Paint();
    EXPECT_EQ(model.StatusText(), "Unable to split data");
    EXPECT_TRUE(model.StatusShown());
    EXPECT_TRUE(canvas.Strokes(kThinPen).empty());
    // Count stays at 2, so the bad line takes no position.
    EXPECT_EQ(model.Count(), 2);
    const std::vector<RecordingCanvas::Op> status = canvas.Of(Kind::TextBlock);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].text, "Unable to split data");
    EXPECT_EQ(status[0].rect, model.StatusRect());
}

TEST_F(GraphModelTest, UnknownInstrumentIsNeitherParsedNorRepainted) {
    ConfigureKolvaLog();
    // 7 stands for no known instrument. AddRecord returns false, yet the model takes the
    // instrument, and the record values stay default.
    const auto unknown = static_cast<InstrumentType>(7);
    EXPECT_FALSE(
        model.AddRecord(unknown, Kolva3Line(1, "1000"), {.stored = false, .showStatus = true}));
    EXPECT_EQ(model.Instrument(), unknown);
    EXPECT_EQ(model.Record(), RecordValues{});
}

// A plotted value's name has its trace's colour, the others one colour of
// their own; no trace is drawn in a colour a name could be mistaken for.
TEST_F(GraphModelTest, NamesTakeTheirTracesColour) {
    // The names are drawn when the traces are set.
    ConfigureKolvaLog();
    // Counts the names that match a trace; each of the four traces must match exactly one name.
    int plotted = 0;
    for (const ValueLine& line : ValuePanelLines(kKolva3, 1, 0, model.Record().values)) {
        Colour expected = kUnplottedNameColour;
        for (int trace = 0; trace < kTraceCount; ++trace) {
            // A name takes the colour of the trace whose slot equals the name's slot; otherwise it
            // takes kUnplottedNameColour.
            if (model.Trace(trace).slot == line.slot) {
                expected = kTraceColours[static_cast<size_t>(trace)];
                ++plotted;
            }
        }
        bool drawn = false;
        for (const RecordingCanvas::Op& op : canvas.Of(Kind::Text)) {
            if (op.text == line.name) {
                EXPECT_EQ(op.colour, expected) << line.name;
                drawn = true;
            }
        }
        EXPECT_TRUE(drawn) << line.name;
    }
    EXPECT_EQ(plotted, kTraceCount);
    // No trace colour may be black or the unplotted colour, so a trace can never look like an
    // unplotted name.
    for (const Colour& colour : kTraceColours) {
        EXPECT_NE(colour, kBlack);
        EXPECT_NE(colour, kUnplottedNameColour);
    }
}

// A Log whose probe changed goes on with the records drawn so far; a new
// Log starts on an empty chart.
TEST_F(GraphModelTest, ProbeChangeKeepsTheChart) {
    ConfigureKolvaLog();
    AddKolva(1, "360.4");
    AddKolva(2, "361.0");
    const int shown = model.Count();
    ASSERT_GT(shown, 0);
    // With keepChart and a new probe, the count is kept and the new slots take effect; the
    // Configure after it, without keepChart, empties the chart.
    model.Configure({.instrument = kKolva3,
                     .probe = 3,
                     .mode = ConnectionMode::Log,
                     .graphVar = {2, 0, 11, 12},
                     .keepChart = true});
    EXPECT_EQ(model.Count(), shown);
    EXPECT_EQ(model.Trace(0).slot, 2);
    model.Configure(
        {.instrument = kKolva3, .mode = ConnectionMode::Log, .graphVar = {0, 2, 11, 12}});
    EXPECT_EQ(model.Count(), 0);
}

TEST_F(GraphModelTest, ShowsValuesDateAndCounters) {
    ConfigureKolvaLog();
    AddKolva(17, "360.4");
    const std::vector<std::string> texts = canvas.Texts();
    // Texts expected in the value column for record 17: the date and time, a counter with the
    // record number in brackets, and two values.
    for (const char* text : {"12/06 10:30:00", "P 1 [17]", "360", "0.00"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    }
    model.Configure({.instrument = kMab6, .mode = ConnectionMode::Log, .graphVar = {0, 6, 7, 8}});
    Paint();
    // The expected texts tie this line's first field, 4, to "[C 4]" and its last field, 2, to the
    // "[2]" in the status text.
    ASSERT_TRUE(model.AddRecord(kMab6,
                                "4\t2\t9\t12\t6\t10\t30\t400\t8.5\t20\t1\t2\t3\t4\t5\t1000\t2",
                                {.stored = false, .showStatus = true}));
    Paint();
    const std::vector<std::string> mab = canvas.Texts();
    EXPECT_NE(std::find(mab.begin(), mab.end(), "P 2 [9] [C 4]"), mab.end());
    // A MAB-6 error code takes over the status line.
    EXPECT_EQ(model.StatusText(), "CO2 too Low [2]");
    EXPECT_TRUE(model.StatusShown());
}

TEST_F(GraphModelTest, MarksStoredAndNewlyNumberedRecords) {
    ConfigureKolvaLog();
    AddKolva(1, "1000");
    // The same record number again, now stored, draws crosses but no square, because the number
    // did not change.
    AddKolva(1, "1000", true);
    EXPECT_TRUE(canvas.Of(Kind::Frame).empty());
    // Crosses: two one-pixel diagonals per trace around the last point.
    const std::vector<RecordingCanvas::Op> crosses = canvas.Strokes(1);
    ASSERT_EQ(crosses.size(), 8u);
    // The cross spans 4 pixels each way around position 2 at (191, 208): from (187, 204) to (195,
    // 212).
    EXPECT_EQ(crosses[0].from, (Point{187, 204}));
    EXPECT_EQ(crosses[0].to, (Point{195, 212}));
    // A new record number after a non-zero one: a square around each point.
    AddKolva(2, "1000");
    const std::vector<RecordingCanvas::Op> squares = canvas.Of(Kind::Frame);
    ASSERT_EQ(squares.size(), 4u);
    // The square spans 194..203 by 204..213 around position 3 at (198, 208).
    EXPECT_EQ(squares[0].rect, (Rect{194, 204, 203, 213}));
    // Transfers never mark record numbers.
    model.Configure({.instrument = kKolva3, .graphVar = {0, 2, 11, 12}});
    Paint();
    AddKolva(5, "1000");
    EXPECT_TRUE(canvas.Of(Kind::Frame).empty());
}

TEST_F(GraphModelTest, ZeroingAdvancesWithThickStrokesUntilTheNextRecord) {
    ConfigureKolvaLog();
    AddKolva(1, "1000");
    // A zeroing status on a hidden status line: the text becomes "Zeroing [25]" and the traces
    // advance one position with the thick pen.
    model.SetStatus(false, LineKind::Zeroing, "25");
    Paint();
    EXPECT_FALSE(model.StatusShown());
    EXPECT_EQ(model.StatusText(), "Zeroing [25]");
    const std::vector<RecordingCanvas::Op> thick = canvas.Strokes(kThickPen);
    ASSERT_EQ(thick.size(), 4u);
    EXPECT_EQ(thick[0].from, (Point{185, 208}));
    EXPECT_EQ(thick[0].to, (Point{191, 208}));
    // Count is 3, because the zeroing step used position 2.
    EXPECT_EQ(model.Count(), 3);
    // A second paint with no new record still draws four thick strokes; only the next record
    // returns to the thin pen and clears ThickNext.
    Paint();
    EXPECT_EQ(canvas.Strokes(kThickPen).size(), 4u);
    AddKolva(2, "1000");
    EXPECT_TRUE(canvas.Strokes(kThickPen).empty());
    EXPECT_EQ(canvas.Strokes(kThinPen).size(), 4u);
    EXPECT_FALSE(model.ThickNext());
}

TEST_F(GraphModelTest, NewTraceMidChartStartsAtItsOwnPoint) {
    model.Configure(
        {.instrument = kKolva3, .mode = ConnectionMode::Log, .graphVar = {0, 1000, 1000, 1000}});
    Paint();
    AddKolva(1, "1000");
    AddKolva(2, "1000");
    // This Configure adds trace 1 partway through the chart, without Log mode.
    model.Configure({.instrument = kKolva3, .graphVar = {0, 2, 1000, 1000}});
    Paint();
    AddKolva(3, "1000");
    const std::vector<RecordingCanvas::Op> strokes = canvas.Strokes(kThinPen);
    // Trace 0 continues its line, while the new trace 1 starts with a zero-length stroke at its
    // own point.
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[1].from, strokes[1].to);
}

TEST_F(GraphModelTest, ResetClearsWithoutPlottingAPhantomRecord) {
    ConfigureKolvaLog();
    for (int record = 1; record <= 82; ++record) {
        AddKolva(record, "1000");
    }
    // The 82 records have scrolled the chart, so FirstRecord is non-zero before Reset.
    ASSERT_NE(model.FirstRecord(), 0);
    model.Reset();
    const RecordingCanvas& drawn = Paint();
    EXPECT_TRUE(drawn.Strokes(kThinPen).empty());
    EXPECT_EQ(model.Count(), 0);
    EXPECT_EQ(model.FirstRecord(), 0);
    ASSERT_FALSE(drawn.Of(Kind::Fill).empty());
    // After Reset, the first fill covers the whole 700 x 400 client.
    EXPECT_EQ(drawn.Of(Kind::Fill).front().rect, (Rect{0, 0, 700, 400}));
    // The cleared value column shows the zeroed record.
    const std::vector<std::string> texts = drawn.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "00/00 00:00:00"), texts.end());
}

// A new connection resets the display: the last one's end must not linger on
// the status line.
TEST_F(GraphModelTest, ResetEmptiesTheStatusLine) {
    ConfigureKolvaLog();
    // Reset must hide this status, and no text block painted afterwards may still hold its text.
    model.SetStatus(true, LineKind::Ignored, "Logging Stopped [Error]");
    ASSERT_TRUE(model.StatusShown());
    model.Reset();
    EXPECT_FALSE(model.StatusShown());
    for (const RecordingCanvas::Op& op : Paint().Of(Kind::TextBlock)) {
        EXPECT_EQ(op.text.find("Logging Stopped"), std::string::npos);
    }
}

TEST_F(GraphModelTest, WidProbeChangeAppliesDefaultTracesAndHatchesTheOldPart) {
    model.Configure({.instrument = kWid7, .graphVar = {0, 2, 6, 7}});
    Paint();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(
            model.AddRecord(kWid7, Wid7Line(400, 0), {.stored = false, .showStatus = true}));
        Paint();
    }
    // Selecting trace 2 forces the probe change to move the selection.
    model.SelectNextTrace();
    model.SelectNextTrace();
    ASSERT_EQ(model.SelectedTrace(), 2);
    // Probe 4 (PAR): CO2 and PAR only; the axis falls back to a drawn trace.
    ASSERT_TRUE(model.AddRecord(kWid7, Wid7Line(400, 4), {.stored = false, .showStatus = true}));
    Paint();
    EXPECT_EQ(model.Probe(), 4);
    EXPECT_EQ(model.Trace(1).slot, 6);
    EXPECT_EQ(model.Trace(2).slot, kNoSlot);
    EXPECT_EQ(model.SelectedTrace(), 1);
    EXPECT_EQ(model.ButtonText(), "PAR");
    EXPECT_EQ(model.Trace(1).axisMax, 2000);
    const std::vector<RecordingCanvas::Op> hatch = canvas.Of(Kind::Hatch);
    ASSERT_EQ(hatch.size(), 1u);
    // Drawn so far: positions up to 3, i.e. x = 179 + trunc(3 * 6.45).
    EXPECT_EQ(hatch[0].rect, (Rect{179, 38, 199, 379}));
    // A further record with the same probe draws no hatch.
    ASSERT_TRUE(model.AddRecord(kWid7, Wid7Line(400, 4), {.stored = false, .showStatus = true}));
    Paint();
    EXPECT_TRUE(canvas.Of(Kind::Hatch).empty());
}

// Lines of one trace's colour drawn with the thin pen.
std::vector<RecordingCanvas::Op> TraceStrokes(const RecordingCanvas& canvas, int trace) {
    std::vector<RecordingCanvas::Op> found;
    for (const RecordingCanvas::Op& op : canvas.Strokes(kThinPen)) {
        if (op.colour == kTraceColours[static_cast<size_t>(trace)]) {
            found.push_back(op);
        }
    }
    return found;
}

// At 1030 x 740 the chart is (179, 38)-(1025, 718): 10.575 pixels a record, 680 for the axis.
TEST_F(GraphModelTest, ResizeRedrawsTheRecordsOnTheChartAtTheNewSize) {
    ConfigureKolvaLog();
    // Record 1 is stored, so it carries a cross that must survive the redraw.
    AddKolva(1, "1000", true);
    AddKolva(2, "2000");
    AddKolva(3, "0");
    model.Resize(1030, 740);
    const RecordingCanvas& drawn = Paint();
    const std::vector<RecordingCanvas::Op> strokes = TraceStrokes(drawn, 0);
    ASSERT_EQ(strokes.size(), 3u);
    // At the new size 1000 maps to 378, 2000 to 38 and 0 to 718; position 1 is at 179 +
    // trunc(10.575) = 189, position 2 at 200 and position 3 at 210.
    EXPECT_EQ(strokes[0].from, (Point{179, 378}));
    EXPECT_EQ(strokes[0].to, (Point{189, 378}));
    EXPECT_EQ(strokes[1].from, (Point{189, 378}));
    EXPECT_EQ(strokes[1].to, (Point{200, 38}));
    EXPECT_EQ(strokes[2].to, (Point{210, 718}));
    // The stored record keeps its cross.
    bool crossed = false;
    for (const RecordingCanvas::Op& line : drawn.Strokes(1)) {
        // The cross is around position 1 at (189, 378): from 189 - 4 = 185 to 189 + 4 = 193.
        crossed |= line.colour == kTraceColours[0] && line.from == Point{185, 374} &&
                   line.to == Point{193, 382};
    }
    EXPECT_TRUE(crossed);
    // Three records stay within the span, so nothing has scrolled and FirstRecord is still 0.
    EXPECT_EQ(model.FirstRecord(), 0);

    // The next record continues from where the redrawn trace ends.
    AddKolva(4, "1000");
    const std::vector<RecordingCanvas::Op> next = TraceStrokes(canvas, 0);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].from, (Point{210, 718}));
    // Position 4 is at 179 + trunc(42.3) = 221.
    EXPECT_EQ(next[0].to, (Point{221, 378}));
}

TEST_F(GraphModelTest, ResizeAfterAScrollRedrawsOnlyWhatIsOnTheChart) {
    ConfigureKolvaLog();
    for (int record = 1; record <= 81; ++record) {
        // Values alternate, so each stroke's end shows which record it belongs to: odd records are
        // 2000 and even ones 1000.
        AddKolva(record, record % 2 == 0 ? "1000" : "2000");
    }
    // Positions 40..80 moved to 0..40, then record 81 at 41.
    EXPECT_EQ(model.DrawnCount(), 42u);
    model.Resize(1030, 740);
    const std::vector<RecordingCanvas::Op> strokes = TraceStrokes(Paint(), 0);
    ASSERT_EQ(strokes.size(), 42u);
    // The first kept record lost its left neighbour: a dot on the left edge.
    EXPECT_EQ(strokes[0].from, (Point{179, 378}));
    EXPECT_EQ(strokes[0].to, (Point{179, 378}));
    EXPECT_EQ(strokes[1].to, (Point{189, 38}));
    // Position 41 is at trunc(41 * 10.575) = 433, and record 81 is odd, so it sits at the top, 38.
    EXPECT_EQ(strokes.back().to, (Point{179 + 433, 38}));
    // Resizing keeps the scroll offset of 40.
    EXPECT_EQ(model.FirstRecord(), 40);
}

TEST_F(GraphModelTest, ResizeRedrawsTheProbeChangeHatch) {
    model.Configure({.instrument = kWid7, .graphVar = {0, 2, 6, 7}});
    Paint();
    for (const int probe : {0, 0, 0, 4}) {
        ASSERT_TRUE(
            model.AddRecord(kWid7, Wid7Line(400, probe), {.stored = false, .showStatus = true}));
        Paint();
    }
    model.Resize(1030, 740);
    const RecordingCanvas& drawn = Paint();
    const std::vector<RecordingCanvas::Op> hatch = drawn.Of(Kind::Hatch);
    ASSERT_EQ(hatch.size(), 1u);
    // The right edge is 179 + trunc(3 * 10.575) + 1 = 211 and the bottom is one below the chart's
    // 718, the same rule that gave 199 and 379 at 700 x 400.
    EXPECT_EQ(hatch[0].rect, (Rect{179, 38, 179 + 31 + 1, 719}));
    // Drawn before the hatch: three strokes; after it, the PAR probe's record.
    EXPECT_EQ(TraceStrokes(drawn, 0).size(), 4u);
}

TEST_F(GraphModelTest, Dyk2WithoutPorometerWarnsButStillPlots) {
    model.Configure(
        {.instrument = kDyk2, .probe = 7, .mode = ConnectionMode::Log, .graphVar = {2, 11, 7, 9}});
    Paint();
    // The record's last field is 3 while probe 7 is configured: the status warns, yet all four
    // traces still get a stroke.
    ASSERT_TRUE(model.AddRecord(kDyk2, Wid7Line(400, 3), {.stored = false, .showStatus = false}));
    Paint();
    EXPECT_EQ(model.StatusText(), "DYK-2 not connected to WID");
    EXPECT_TRUE(model.StatusShown());
    EXPECT_EQ(canvas.Strokes(kThinPen).size(), 4u);
    // Replaying stored records: another probe is shown as on the WID-7.
    model.Configure({.instrument = kDyk2, .probe = 7, .graphVar = {2, 11, 7, 9}});
    Paint();
    ASSERT_TRUE(model.AddRecord(kDyk2, Wid7Line(400, 1), {.stored = false, .showStatus = false}));
    Paint();
    // A record with probe field 1 puts trace 1 on slot 7, named "%RH", and leaves trace 3 empty.
    EXPECT_EQ(model.Trace(1).slot, 7);
    EXPECT_EQ(model.Trace(1).name, "%RH");
    EXPECT_EQ(model.Trace(3).slot, kNoSlot);
}

}  // namespace
}  // namespace harvold
