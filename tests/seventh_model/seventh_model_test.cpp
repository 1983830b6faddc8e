#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "common/clock.h"
#include "common/ini_file.h"
#include "connection/engine_fixture.h"
#include "datafile/data_file_lines.h"
#include "datafile/data_file_reader.h"
#include "export/export_pass.h"
#include "graph/axis_ranges.h"
#include "graph/chart_drawing.h"
#include "graph/graph_model.h"
#include "graph/record_slots.h"
#include "graph/recording_canvas.h"
#include "graph/value_panel.h"
#include "instrument/instrument_registry.h"
#include "instrument/variable_catalogue.h"
#include "review/review_series.h"
#include "review/review_view.h"
#include "settings/graph_options_logic.h"
#include "settings/preference_settings.h"

// A model no file of the program knows, registered here only: a 40-digit
// instrument that can transfer and log. It runs through the engine and the
// storing step like the built-in models.

namespace harvold::testing {
namespace {

constexpr InstrumentType kTesk9 = static_cast<InstrumentType>(6);

constexpr std::array<Field, 10> kTeskFields = {{
    {0, 1},            // Plot
    {2, 5},            // RecNo
    {6, 7},            // Day
    {8, 9},            // Month
    {10, 11},          // Hour
    {12, 13},          // Min
    {14, 18, 17},      // Gas
    {20, 23, 21, 19},  // Temp, with a sign code
    {24, 29},          // Light
    {30, 39, 35},      // Pressure
}};
constexpr RecordLayout kTransferLayout{'R', MissingStart::ZLineIsBody, true, true, 40, kTeskFields};
constexpr RecordLayout kLogLayout{'M',        MissingStart::WholeLineIsBody, false, false, 40,
                                  kTeskFields};
constexpr std::array<SlotRule, 4> kTeskSlots = {{SlotFrom(0, 6, 99999), SlotFrom(1, 7, 999),
                                                 PositiveSlotFrom(2, 8, 999999),
                                                 SlotFrom(3, 9, 999999)}};
constexpr SlotMap kTeskSlotMap{ConnectionMode::Transfer, kCountedHeader, false, kTeskSlots};
constexpr ExportLayout kTeskExport{{2, 3, 4, 5, kNoExportField}, {0, 1, 0}, 2,    6,
                                   kToLastExportField,           false,     false};
constexpr std::array<SlotView, 4> kTeskViews{{
    {0, "Gas", "Gas", 1, 2000},
    {1, "T", "Temp", 2, 50, -50},
    {2, "Q", "Light", 0, 5000},
    {3, "P", "Pressure", 3, 200},
}};
constexpr std::string_view kColumns =
    ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tGas\tTemp\tLight\tPressure\r\n";

constexpr auto kTeskErrors = std::to_array<ErrorCodeRow>({{0, "OK [0]"}, {7, "Lamp out [7]"}});

InstrumentProfile Tesk9() {
    InstrumentProfile p;
    p.id = kTesk9;
    p.name = "TESK-9";
    // One Graph Options box per value; the dialog's other boxes stay unused.
    std::copy_n(std::array{0, 1, 2, 3}.begin(), 4, p.graphOptions.boxSlots.begin());
    p.transfer = true;
    p.log = true;
    p.instruction = "Put TESK-9 on line";
    p.readyLine = "\r\nReady for %s on port %d";
    p.transferPrompt = "On TESK-9 press Send...";
    p.logPrompt = "On TESK-9 press Live...";
    p.traits.transferFields = 10;
    p.traits.logFields = 10;
    p.transferLayout = &kTransferLayout;
    p.logLayout = &kLogLayout;
    p.characters = {"\r\nZ", " +,-.BDEIMWZ", "R", false};
    p.transferFraming =
        TransferFraming{kNoInstrument, 'R', NoRecordStart::KeepIfFirstIsZ, false, true};
    LogFraming log;
    log.terminator = "\r";
    log.recordKind = LineKind::Mab6Record;
    log.tailLimit = 64;
    p.logFraming = log;
    p.slotMap = &kTeskSlotMap;
    p.liveSlotMap = &kTeskSlotMap;
    p.transferColumns = kColumns;
    p.logColumns = kColumns;
    p.exportLayout = &kTeskExport;
    p.slotViews = kTeskViews;
    p.diagnosticsBlocks = true;
    p.errorCodes = kTeskErrors;
    return p;
}

class SeventhModelTest : public EngineTest {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(RegisterProfile(Tesk9()), ""); }

    // Checks the data file "run.dat" with the reader and exports it to
    // "run.tab"; returns the exported bytes.
    std::string CheckAndExport(const std::string& summary) {
        DataFileReader reader;
        ExportPass pass(reader);
        EXPECT_EQ(reader.Open(Path("run.dat")), 1);
        EXPECT_EQ(reader.Prescan(nullptr), 1) << reader.Summary();
        EXPECT_EQ(reader.Summary(), summary);
        ExportOptions options;
        options.seedYear = kSeedYearNone;
        const FakeClock clock(LocalDateTime{2026, 11, 23, 12, 0, 0, 0});
        EXPECT_EQ(pass.Run(Path("run.tab"), nullptr, options, clock), 1)
            << pass.Failure(Path("run.tab"));
        return ReadFile(Path("run.tab"));
    }
};

const std::string kBody1 = "0100122311140512345002570030000001013250";
const std::string kBody2 = "0200132311140612346102570031000001013260";
const std::string kLine1 = "01\t0012\t23\t11\t14\t05\t1234.5\t+02.57\t003000\t000101.3250";
const std::string kLine2 = "02\t0013\t23\t11\t14\t06\t1234.6\t-02.57\t003100\t000101.3260";
// The export of both records: one date column, then the fields after it.
const std::string kExported =
    "Date\tPlot\tRecNo\tGas\tTemp\tLight\tPressure\r\n"
    "23/11 14:05:00\t01\t0012\t1234.5\t+02.57\t003000\t000101.3250\r\n"
    "23/11 14:06:00\t02\t0013\t1234.6\t-02.57\t003100\t000101.3260\r\n";

TEST_F(SeventhModelTest, IsListedAndNamedLikeABuiltInModel) {
    EXPECT_EQ(InstrumentNames().back(), "TESK-9");
    EXPECT_EQ(InstrumentFromNumber(6), kTesk9);
    EXPECT_EQ(ConnectionOpenMessage(kTesk9, "TESK-9", 3, ConnectionMode::Log),
              "Com Port 3 opened....\r\nAwaiting TESK-9 data....\r\n\r\nOn TESK-9 press Live...");
}

TEST_F(SeventhModelTest, ItsErrorCodesAreItsOwn) {
    EXPECT_EQ(VariableCatalogue::ErrorCodeText(kTesk9, 7), "Lamp out [7]");
    EXPECT_EQ(VariableCatalogue::ErrorCodeText(kTesk9, 0), "OK [0]");
    EXPECT_EQ(VariableCatalogue::ErrorCodeText(kTesk9, 2), "Unknown EC [2]");
    EXPECT_EQ(VariableCatalogue::ErrorCodeText(kWid7, 7), "Unknown EC [7]");
}

TEST_F(SeventhModelTest, TransferIsFramedConvertedAndStored) {
    Apply(kTesk9, true);
    StartTransfer();
    ASSERT_TRUE(engine->Connected());
    Feed("R" + kBody1 + "\rR" + kBody2 + "\rZ\r", 7);

    EXPECT_FALSE(engine->Connected());
    EXPECT_EQ(Dat(), ";TESK-9 Data\r\n;SoftwareVersion=1.05\r\n" + std::string(kColumns) + kLine1 +
                         "\r\n" + kLine2 + "\r\n;Received 2 record(s)\r\n");
    EXPECT_EQ(Org(), ";TESK-9 Raw Data\r\nR" + kBody1 + "\r\nR" + kBody2 +
                         "\r\nZ\r\n;Received 2 record(s)\r\n");
    ASSERT_EQ(host.records.size(), 2u);
    EXPECT_EQ(host.records[1], (RecordCall{kTesk9, kLine2, 0, 1}));

    EXPECT_EQ(CheckAndExport("TESK-9 [Data Dump]\r\n2 Records"), kExported);
}

TEST_F(SeventhModelTest, CaptureAllLogIsFramedConvertedAndStored) {
    Apply(kTesk9);
    StartLog(LoggingOption::CaptureAll);
    ASSERT_TRUE(engine->Connected());
    // A status line between the records is shown, not stored.
    Feed("M" + kBody1 + "\r W,05\rM" + kBody2 + "\r");
    Stop();

    EXPECT_EQ(Dat(), ";Logged TESK-9 Data\r\n;SoftwareVersion=1.05\r\n" + std::string(kColumns) +
                         kLine1 + "\r\n" + kLine2 + "\r\n;Logging Stopped after 2 record(s)\r\n");
    ASSERT_EQ(host.records.size(), 2u);
    EXPECT_EQ(host.records[0].line, kLine1);

    // The display reads the record's values through the model's slot map.
    RecordValues values;
    ASSERT_TRUE(ParseRecordLine(kTesk9, 1, kLine2, false, values));
    EXPECT_EQ(values.recordNo, 13);
    EXPECT_EQ(values.minute, 6);
    EXPECT_EQ(values.values[0], 1234.6f);
    EXPECT_EQ(values.values[1], -2.57f);
    EXPECT_EQ(values.values[3], 101.326f);

    EXPECT_EQ(CheckAndExport("TESK-9 [Logged Data]\r\n2 Records"), kExported);

    // The review reads the file back and draws it with the profile's axes.
    ReviewSeries series;
    const ReviewOpenResult opened = series.Open(
        Path("run.dat"), FakeClock(LocalDateTime{2026, 11, 23, 15, 0, 0, 0}), kSeedYearPc);
    ASSERT_TRUE(opened.ok) << opened.message;
    EXPECT_EQ(series.Instrument(), kTesk9);
    ASSERT_EQ(series.Detail().size(), 2u);
    GraphSettings graph;
    graph.graphVar = VariableCatalogue::DefaultTraces(kTesk9, 0);
    EXPECT_EQ(graph.graphVar, (VariableCatalogue::Traces{0, 1, 2, 3}));
    ReviewView view(series, graph);
    view.Resize(800, 400);
    RecordingCanvas canvas;
    view.Paint(canvas);
    const auto& traces = view.TracesFor(0);
    EXPECT_EQ(traces[1].name, "T");
    EXPECT_EQ(traces[1].axisMax, 50);
    EXPECT_EQ(traces[1].axisMin, -50);
    // Each trace runs from the first record's value to the second's.
    for (size_t i = 0; i < traces.size(); ++i) {
        const size_t slot = static_cast<size_t>(traces[i].slot);
        const int from = view.MapY(traces[i], series.Detail()[0].values.values[slot]);
        const int to = view.MapY(traces[i], series.Detail()[1].values.values[slot]);
        bool drawn = false;
        for (const RecordingCanvas::Op& op : canvas.Of(RecordingCanvas::Kind::Line)) {
            drawn = drawn || (op.colour == kTraceColours[i] && op.from.y == from && op.to.y == to);
        }
        EXPECT_TRUE(drawn) << i;
    }
    std::vector<std::string> panel;
    for (const ValueLine& line : view.ValuePanel(series.Detail()[1]).lines) {
        panel.push_back(line.name + "=" + line.text);
    }
    EXPECT_EQ(panel, (std::vector<std::string>{"Gas=1234.6", "T=-2.57", "Q=3100", "P=101.326"}));
}

// The settings file remembers the model as the last instrument, with its own
// sections, and the Graph Options dialog shows the boxes of its profile.
TEST_F(SeventhModelTest, SettingsRememberItAndEditItsGraphOptions) {
    PreferenceSettings first;
    first.instrument = kTesk9;
    first.LoadPreferences(iniPath);
    PreferenceSettings settings;
    settings.LoadPreferences(iniPath);
    EXPECT_EQ(settings.instrument, kTesk9);
    const IniFile ini = IniFile::Load(iniPath);
    EXPECT_EQ(ini.GetInt("HARVOLD", "LastInstrument", -1), 6);
    EXPECT_TRUE(ini.SectionHasKeys("TESK-9"));
    EXPECT_EQ(ini.GetInt("TESK-9_Var", "GraphVar3", -1), 3);

    ASSERT_TRUE(GraphOptionsLogic::CanEdit(kTesk9));
    GraphOptionsLogic logic(settings.CurrentGraphOptions());
    std::vector<std::string> shown;
    for (const GraphOptionsLogic::Box& box : logic.Boxes()) {
        if (box.visible) {
            shown.push_back(box.label + (box.checked ? "+" : ""));
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Gas+", "Temp+", "Light+", "Pressure+"}));
    EXPECT_FALSE(logic.AnalyserRangeEnabled());
    EXPECT_TRUE(logic.ProbeItems().empty());
    EXPECT_EQ(logic.ClickBox(1, false), GraphOptionsLogic::ClickResult::Accepted);
    EXPECT_EQ(logic.options().graphVar, (GraphVariables{0, 2, 3, PreferenceSettings::kNoVariable}));
}

// The model's column lines are taken only in a file of the model.
TEST_F(SeventhModelTest, ItsColumnLineBelongsToItsFilesOnly) {
    WriteFile(Path("run.dat"),
              ";KOLVA-3 Data\r\n" + std::string(kColumns) + ";Received 0 record(s)\r\n");
    DataFileReader reader;
    ASSERT_EQ(reader.Open(Path("run.dat")), 1);
    EXPECT_EQ(reader.Prescan(nullptr), 0) << reader.Summary();
    EXPECT_EQ(reader.Status(), kReaderWrongColumns);
    EXPECT_EQ(reader.LineNumber(), 2);
}

// An eighth model with a probe, also known to no file of the program: its
// views and traces depend on the probe type and the direction, and transfer
// records of another probe than its porometer are shown as the WID-7 shows
// them. The live chart and the review draw it by these rules alone.
constexpr InstrumentType kPoro8 = static_cast<InstrumentType>(7);
constexpr int kPoro8Head = 7;
constexpr int kLightProbe = 3;

constexpr auto kPoroViews = std::to_array<SlotView>({
    Co2View(0, "G", "Gas", 1),
    SlotView{6, "Lx", "Lux", 0, 500, 0, ProbeTypesOf({kLightProbe})},
    SlotView{6, "Q", "Light", 2, 2000},
    SlotView{14, "P", "Pressure", kHiddenValue, 1100, 900},
});
constexpr auto kPoroLiveViews = std::to_array<SlotView>({
    Co2View(0, "G", "Gas", 0),
    SlotView{6, "Q", "Light", 1, 2000},
});
constexpr int kNone = kNoTraceSlot;
constexpr auto kPoroTraces = std::to_array<TraceDefault>({
    {ProbeTypesOf({kLightProbe}), {6, 0, kNone, kNone}},
    {{}, {0, 6, 14, kNone}},
});

InstrumentProfile Poro8() {
    InstrumentProfile p = BuiltInProfiles()[ToInt(kDyk2)];
    p.id = kPoro8;
    p.name = "PORO-8";
    p.slotViews = kPoroViews;
    p.liveSlotViews = kPoroLiveViews;
    p.defaultTraces = kPoroTraces;
    p.counterShowsChannel = true;
    p.probeTracesInTransfer = true;
    p.probeTracesInLog = false;
    p.otherProbesModel = kWid7;
    p.foreignProbeLogStatus = "PORO-8 off its head";
    return p;
}

// A record of probe `probe` in the records' layout.
std::string ProbeRecord(int probe) {
    return "1\t5\t24\t12\t14\t30\t0412\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000\t0.000\t0."
           "500\t0.600\t1013\t" +
           std::to_string(probe);
}

class EighthModelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The seventh model holds id 6 already when its tests ran first.
        RegisterProfile(Tesk9());
        ASSERT_EQ(RegisterProfile(Poro8()), "");
    }
};

TEST_F(EighthModelTest, ChartRulesComeFromItsProfile) {
    EXPECT_EQ(LookUpAxisRange(kPoro8, 6, 1, kLightProbe), (AxisRange{500, 0}));
    EXPECT_EQ(LookUpAxisRange(kPoro8, 6, 1, kPoro8Head), (AxisRange{2000, 0}));
    EXPECT_EQ(LookUpAxisRange(kPoro8, 0, 3, kPoro8Head), (AxisRange{10000, 0}));
    EXPECT_EQ(LookUpAxisRange(kPoro8, 14, 1, kPoro8Head), (AxisRange{1100, 900}));
    EXPECT_EQ(VariableCatalogue::SlotLabel(kPoro8, kLightProbe, 6, true), "Lux");
    EXPECT_EQ(VariableCatalogue::DefaultTraces(kPoro8, kLightProbe),
              (VariableCatalogue::Traces{6, 0, kNone, kNone}));
    EXPECT_EQ(VariableCatalogue::DefaultTraces(kPoro8, kPoro8Head),
              (VariableCatalogue::Traces{0, 6, 14, kNone}));

    RecordValues record;
    ASSERT_TRUE(ParseRecordLine(kPoro8, 0, ProbeRecord(kPoro8Head), false, record));
    EXPECT_EQ(RecordCounterText(kPoro8, record), "P 1 [5] [C 0]");
    auto panel = [&](int logFlag, int probe) {
        record.values[kProbeSlot] = static_cast<float>(probe);
        std::vector<std::string> lines;
        for (const ValueLine& line : ValuePanelLines(kPoro8, logFlag, probe, record.values)) {
            lines.push_back(line.name + "=" + line.text);
        }
        return lines;
    };
    // Hidden values stay off the panel; a Log lists its own views; the probe
    // comes last by its name.
    EXPECT_EQ(panel(0, kPoro8Head), (std::vector<std::string>{"G=412.0", "Q=0.12", "=DYK [7]"}));
    EXPECT_EQ(panel(1, kLightProbe), (std::vector<std::string>{"G=412", "Q=0.1", "=KAP1 [3]"}));
    // Transfer records of another probe are shown as the WID-7 shows them.
    EXPECT_EQ(LabelInstrument(kPoro8, 0, kLightProbe), kWid7);
    EXPECT_EQ(LabelInstrument(kPoro8, 1, kLightProbe), kPoro8);
    EXPECT_EQ(ValuePanelLines(kPoro8, 0, kLightProbe, record.values).size(),
              ValuePanelLines(kWid7, 0, kLightProbe, record.values).size());
    EXPECT_EQ(ProbeTraceDefaults(kPoro8, 0, kLightProbe), kWid7);
    EXPECT_EQ(ProbeTraceDefaults(kPoro8, 0, kPoro8Head), kPoro8);
    EXPECT_EQ(ProbeTraceDefaults(kPoro8, 1, kLightProbe), std::nullopt);
}

TEST_F(EighthModelTest, LiveChartFollowsItsProbeRules) {
    GraphModel transfer;
    transfer.Configure({kPoro8, kPoro8Head, ConnectionMode::Transfer, 0, 1, {0, 6, kNone, kNone}});
    ASSERT_TRUE(transfer.AddRecord(kPoro8, ProbeRecord(kLightProbe), {}));
    // The WID-7's traces of the light probe, named as it names them.
    const std::array<int, 4> widTraces = VariableCatalogue::DefaultTraces(kWid7, kLightProbe);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(transfer.Trace(i).slot, widTraces[static_cast<size_t>(i)]) << i;
        if (transfer.Trace(i).Used()) {
            EXPECT_EQ(
                transfer.Trace(i).name,
                VariableCatalogue::SlotLabel(kWid7, kLightProbe, transfer.Trace(i).slot, false));
        }
    }

    GraphModel log;
    log.Configure({kPoro8, kPoro8Head, ConnectionMode::Log, 0, 1, {0, 6, kNone, kNone}});
    ASSERT_TRUE(log.AddRecord(kPoro8, ProbeRecord(kLightProbe), {}));
    EXPECT_EQ(log.StatusText(), "PORO-8 off its head");
    EXPECT_EQ(log.Trace(1).slot, 6);
}

// A capture-all log keeps its diagnostics lines in a block, which the reader
// takes and the export writes as it stands.
TEST_F(SeventhModelTest, DiagnosticsBlocksOfItsLogsReadBackAndExport) {
    Apply(kTesk9);
    StartLog(LoggingOption::CaptureAll);
    Feed("M" + kBody1 + "\r D,1,2,3,4,5,6,7,8,9,10,11\rM" + kBody2 + "\r");
    Stop();

    const std::string block = ";Diagnostics=Start\r\n" + std::string(kDiagnosticsColumnLine) +
                              "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\r\n;Diagnostics=End\r\n";
    EXPECT_EQ(Dat(), ";Logged TESK-9 Data\r\n;SoftwareVersion=1.05\r\n" + std::string(kColumns) +
                         kLine1 + "\r\n" + block + kLine2 +
                         "\r\n;Logging Stopped after 3 record(s)\r\n");
    const std::string exported =
        CheckAndExport("TESK-9 [Logged Data]\r\n2 Records\r\n1 Diagnostics");
    EXPECT_NE(exported.find("\r\nCO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC\tmvD\tmvE"
                            "\tATMP\r\n1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\r\n"),
              std::string::npos)
        << exported;
}

}  // namespace
}  // namespace harvold::testing
