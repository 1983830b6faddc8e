/*
 * Tests the text the graph shows outside the chart: status lines formatted by kind, the
 * diagnostics listing, the text panel's shown and kept flags as a GraphModel receives events, the
 * panel's frames and text box measured with a RecordingCanvas, and the value panel's lines and
 * fixed-decimal formats.
 */
#include "graph/status_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/graph_model.h"
#include "graph/value_panel.h"
#include "recording_canvas.h"

namespace harvold {
namespace {

TEST(StatusLineText, FormatsEachKind) {
    struct Case {
        int kind;
        std::string text;
        std::string expected;
    };
    // Kinds 1 to 4 take "V", serial and version as three tab fields; four fields or an empty text
    // give "Bad Version Info", and the first field is not checked. Other kinds add their own
    // wording, and kinds 0, 5, 11 and -3 pass the text through unchanged, so "%s %d" is not used
    // as a format.
    const std::vector<Case> cases{
        {1, "V\t1234\t2.01", "LUN-3 - SN1234 - V2.01"},
        {2, "V\t77\t1.1", "WID-7 - SN77 - V1.1"},
        {3, "x\t\t", "MAB-6 - SN - V"},
        {4, "V\t1\t2\t3", "DYK-2 - Bad Version Info"},
        {2, "", "WID-7 - Bad Version Info"},
        {5, "Plain", "Plain"},
        {6, "45",
         "Warm Up [45 \xB0"
         "C]"},
        {7, "3", "Initialising [3]"},
        {8, "CO2 too Low [2]", "Error : CO2 too Low [2]"},
        {9, "25", "Zeroing [25]"},
        {11, "12 Records", "12 Records"},
        {0, "%s %d", "%s %d"},
        {-3, "odd", "odd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusLineText(static_cast<LineKind>(c.kind), c.text), c.expected) << c.kind;
    }
}

TEST(DiagnosticsListing, LabelsElevenValuesOrGivesUp) {
    // Exactly eleven tab-separated values.
    const std::string eleven = "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t1013";
    const std::optional<std::string> listing =
        DiagnosticsListing(kMab6, DiagnosticsTitle(kMab6, 42), eleven);
    ASSERT_TRUE(listing.has_value());
    // The title, a blank line, then one line for each value: a tab, the label padded to ten
    // characters, a tab and the value.
    const std::string head =
        "MAB-6 Diagnostics - [ 42 ]\r\n\r\n\tCO2Z A/D  \t1\r\n\tCO2M A/D  \t2\r\n";
    EXPECT_EQ(listing->substr(0, head.size()), head);
    // The last 20 characters are the final line with its leading line break: 2 + 1 + 10 + 1 + 4 +
    // 2.
    EXPECT_EQ(listing->substr(listing->size() - 20), "\r\n\tATMP      \t1013\r\n");
    // kKolva3 uses its own labels, and an empty title is accepted.
    EXPECT_NE(DiagnosticsListing(kKolva3, "", eleven)->find("\tBad Mode  \t1\r\n"),
              std::string::npos);
    // Three fields, or a trailing tab that adds an empty twelfth field, give no listing.
    EXPECT_FALSE(DiagnosticsListing(kMab6, "", "1\t2\t3").has_value());
    EXPECT_FALSE(DiagnosticsListing(kMab6, "", eleven + "\t").has_value());
}

// The text panel's two flags through a sequence of events.
TEST(TextPanel, ShowAndKeepRules) {
    enum class Event { Message, Hide, Diagnostics, BadDiagnostics, Status, Record, Click };
    struct Step {
        Event event;
        bool shown;
        bool kept;
    };
    const std::string eleven = "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11";
    // From these steps: a message shows without keeping; a click hides the panel unless it is
    // kept; good diagnostics show and keep; a status line or Hide only hides, so a click brings it
    // back; a record line clears both flags; bad diagnostics show without keeping.
    const std::vector<Step> steps{
        {Event::Message, true, false},    {Event::Click, false, false},
        {Event::Diagnostics, true, true}, {Event::Click, true, true},
        {Event::Status, false, true},     {Event::Click, true, true},
        {Event::Hide, false, true},       {Event::Click, true, true},
        {Event::Record, false, false},    {Event::BadDiagnostics, true, false},
        {Event::Click, false, false},     {Event::Message, true, false},
        {Event::Status, false, false},
    };
    GraphModel model;
    model.Configure({.instrument = kWid7, .mode = ConnectionMode::Log, .graphVar = {0, 2, 6, 7}});
    for (size_t i = 0; i < steps.size(); ++i) {
        switch (steps[i].event) {
            case Event::Message:
                model.ShowMessage(true, "Hello");
                break;
            case Event::Hide:
                model.ShowMessage(false, "");
                break;
            case Event::Diagnostics:
                model.SetStatus(true, LineKind::Diagnostics, eleven);
                break;
            case Event::BadDiagnostics:
                model.SetStatus(true, LineKind::Diagnostics, "1\t2");
                break;
            case Event::Status:
                model.SetStatus(true, LineKind::Ignored, "3 Records");
                break;
            case Event::Record:
                // An unreadable record still clears the panel and its kept flag.
                model.AddRecord(kWid7, "garbage", {.stored = false, .showStatus = true});
                break;
            case Event::Click:
                model.Click();
                break;
        }
        EXPECT_EQ(model.TextPanelShown(), steps[i].shown) << "step " << i;
        EXPECT_EQ(model.KeepText(), steps[i].kept) << "step " << i;
    }
    // The panel text is the last message followed by a blank line and the click hint.
    EXPECT_EQ(model.PanelText(), "Hello\r\n\r\n\tClick in Window to clear...");
}

TEST(TextPanel, DiagnosticsReplaceTheValuePanel) {
    GraphModel model;
    RecordingCanvas canvas;
    model.Resize(700, 400);
    model.Configure({.instrument = kMab6, .mode = ConnectionMode::Log, .graphVar = {0, 6, 7, 8}});
    // For kMab6 the second field, 2, is the plot in the header, and it is the number the
    // diagnostics title shows below.
    model.AddRecord(kMab6, "4\t2\t9\t12\t6\t10\t30\t400\t8.5\t20\t1\t2\t3\t4\t5\t1000\t0",
                    {.stored = false, .showStatus = true});
    // The first paint draws the record, so the next paint shows what the diagnostics clear.
    model.Paint(canvas);
    model.SetStatus(true, LineKind::Diagnostics, "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11");
    EXPECT_EQ(model.StatusText(), "MAB-6 Diagnostics - [ 2 ]");
    canvas.ops.clear();
    model.Paint(canvas);
    // The date, counter and value column are cleared and left empty.
    EXPECT_EQ(canvas.Texts(), std::vector<std::string>{});
    // No trace is drawn with the thin pen.
    EXPECT_TRUE(canvas.Strokes(kThinPen).empty());
    // The listing is drawn as one TextBlock.
    ASSERT_EQ(canvas.Of(RecordingCanvas::Kind::TextBlock).size(), 1u);
}

// A diagnostics line is shown in a panel as large as its text at the top of
// the chart, which stays visible below it; a message keeps the whole chart.
TEST(TextPanel, DiagnosticsTakeOnlyTheRoomTheirTextNeeds) {
    GraphModel model;
    RecordingCanvas canvas;
    model.Resize(700, 400);
    model.Configure({.instrument = kWid7,
                     .probe = 3,
                     .mode = ConnectionMode::Log,
                     .graphVar = {0, 1, 1000, 1000}});
    model.Paint(canvas);
    // A message panel's outer frame, as the end of this test checks.
    const Rect whole = model.PlotRect().Shrunk(15);
    // Not eleven tab fields, yet the panel is shown.
    model.SetStatus(true, LineKind::Diagnostics, "D,1,2,3");
    ASSERT_TRUE(model.TextPanelShown());
    canvas.ops.clear();
    model.PaintTextPanel(canvas);
    const std::vector<RecordingCanvas::Op> frames = canvas.Of(RecordingCanvas::Kind::Frame);
    ASSERT_EQ(frames.size(), 2u);
    const Size text = canvas.MeasureBlock(model.PanelText());
    EXPECT_EQ(frames[0].rect.top, whole.top);
    // Top-aligned with a message panel, 40 pixels taller than the text but never taller than the
    // whole area, and centred across it.
    EXPECT_EQ(frames[0].rect.Height(), std::min(text.height + 40, whole.Height()));
    EXPECT_LT(frames[0].rect.Height(), whole.Height() / 2);
    EXPECT_EQ(frames[0].rect.left - whole.left, whole.right - frames[0].rect.right);

    model.ShowMessage(true, "Com Port 1 opened....");
    canvas.ops.clear();
    model.PaintTextPanel(canvas);
    // A message uses the full area again.
    EXPECT_EQ(canvas.Of(RecordingCanvas::Kind::Frame)[0].rect, whole);
}

TEST(TextPanel, FramesTwiceAndCentresTextThatFits) {
    GraphModel model;
    RecordingCanvas canvas;
    model.Resize(700, 400);
    model.Paint(canvas);
    // Chart (179, 38)-(695, 378): frames at 15 and 20 pixels in, text 25 in.
    struct Case {
        std::string text;
        Rect box;
    };
    const std::vector<Case> cases{
        // Hint only: "\tClick in Window to clear..." is 48 + 27 * 6 = 210 wide,
        // three lines (36 pixels) high, in a 466 x 290 area.
        {"", {204 + (466 - 210) / 2, 63 + (290 - 36) / 2, 670, 353}},
        {std::string(100, 'W'), {204, 63, 670, 353}},
    };
    for (const Case& c : cases) {
        model.ShowMessage(true, c.text);
        canvas.ops.clear();
        model.PaintTextPanel(canvas);
        const std::vector<RecordingCanvas::Op> frames = canvas.Of(RecordingCanvas::Kind::Frame);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].rect, (Rect{194, 53, 680, 363}));
        EXPECT_EQ(frames[1].rect, (Rect{199, 58, 675, 358}));
        const std::vector<RecordingCanvas::Op> text = canvas.Of(RecordingCanvas::Kind::TextBlock);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(text[0].rect, c.box) << c.text.size();
    }
}

TEST(ValuePanel, ListsTheInstrumentsValuesWithTheirFormats) {
    struct Case {
        InstrumentType instrument;
        int logFlag;
        int probe;
        std::vector<int> slots;
        std::vector<std::string> names;
        std::vector<std::string> texts;
    };
    // Each slot holds its index plus 0.25, so the text shows each slot's decimals: for kLun3 slot
    // 0 reads "0", slot 3 "3.2" and slot 5 "5.25".
    std::array<float, kValueSlotCount> values{};
    for (size_t slot = 0; slot < values.size(); ++slot) {
        values[slot] = static_cast<float>(slot) + 0.25f;
    }
    // Slot 15 holds 11, which for kWid7 shows as a text with the number in brackets and no name.
    values[15] = 11;
    // Names and texts are checked only where given; logFlag 1 adds slot 14 for kVoq and slots 9 to
    // 11 for kDyk2, and instrument 9 gives no lines.
    const std::vector<Case> cases{
        {kLun3,
         0,
         0,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14},
         {"CO2Z", "CO2M", "CO2C", "ANT", "mb", "RHT", "mv1", "mv2", "mv3", "mv4", "mv5", "ATMP"},
         {"0", "1", "2", "3.2", "4.2", "5.25", "6", "7", "8", "9", "10", "14"}},
        {kVoq, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14}, {}, {}},
        {kVoq, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}, {}, {}},
        {kMab6, 0, 0, {0, 2, 5, 6, 7, 8, 9, 10, 14, 15}, {}, {}},
        {kWid7,
         0,
         11,
         {0, 2, 5, 6, 7, 8, 9, 10, 11, 14, 15},
         {"Cr", "Hr", "Ha", "PAR", "E", "T", "Ca", "V", "SR", "ATMP", ""},
         {"0", "2.25", "5.2", "6.25", "7.25", "8.25", "9.25", "10", "11.25", "14", "MOB/ZIT [11]"}},
        {kWid7, 0, 1, {0, 2, 5, 7, 8, 14, 15}, {}, {}},
        // A DYK-2 replaying another probe's records is named as the WID-7.
        {kDyk2, 0, 3, {0, 2, 5, 6, 7, 8, 14, 15}, {}, {}},
        {kDyk2, 1, 3, {0, 2, 5, 6, 7, 8, 9, 10, 11, 14, 15}, {}, {}},
        {static_cast<InstrumentType>(9), 0, 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<ValueLine> lines =
            ValuePanelLines(c.instrument, c.logFlag, c.probe, values);
        std::vector<int> slots;
        std::vector<std::string> names;
        std::vector<std::string> texts;
        for (const ValueLine& line : lines) {
            slots.push_back(line.slot);
            names.push_back(line.name);
            texts.push_back(line.text);
        }
        EXPECT_EQ(slots, c.slots) << ToInt(c.instrument) << "/" << c.probe;
        if (!c.names.empty()) {
            EXPECT_EQ(names, c.names) << ToInt(c.instrument);
            EXPECT_EQ(texts, c.texts) << ToInt(c.instrument);
        }
    }
}

TEST(ValuePanel, FormatsFixedDecimalsLikePrintf) {
    struct Case {
        double value;
        int decimals;
        std::string expected;
    };
    // As printf: 1.005 is stored just below 1.005 and gives "1.00", the tie 2.5 goes to "2", -0.4
    // keeps its sign, 99.95 carries into a new digit, and large values are not cut.
    const std::vector<Case> cases{{1.005, 2, "1.00"},
                                  {2.5, 0, "2"},
                                  {-0.4, 0, "-0"},
                                  {99.95, 1, "100.0"},
                                  {-999999, 2, "-999999.00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.expected) << c.value;
    }
}

}  // namespace
}  // namespace harvold
