/*
 * Tests the logging side of the connection engine: each test applies instrument preferences,
 * starts a Log with one logging option, feeds serial text through the fixture while moving its
 * fake clock, then stops or ends the run. Results are read from the scripted host (status calls,
 * shown records with their cross marks, control states, timers, posted messages, panels) and from
 * the written data file and raw copy. LogTest adds a ready WID-7 record, a diagnostics line and a
 * helper that replays records at a fixed pace and reports which ones were stored, so schedule
 * rules can be checked as lists of offsets.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "connection/connection_texts.h"
#include "connection/engine_fixture.h"
#include "datafile/data_file_lines.h"
#include "datafile/raw_copy.h"

namespace harvold::testing {
namespace {

class LogTest : public EngineTest {
  protected:
    // The same record whose converted form is kWid7Converted, so file contents can be compared
    // line for line.
    const std::string record = "M" + kWid7Body;
    // A diagnostics line with eleven comma-separated values; CaptureAll writes it as one
    // tab-separated line inside a diagnostics block.
    const std::string diagnostics = " D,1,2,3,4,5,6,7,8,9,10.5,11";

    // The carriage return completes the line; without it the text would wait in the receive buffer
    // and nothing would be handled.
    void Line(const std::string& line) { Feed(line + "\r"); }
    // A record every `seconds`, for `count` records; the offsets (from the
    // log's start) of those that were stored.
    std::vector<int> RecordsEvery(int seconds, int count, int& elapsed) {
        // elapsed is passed by reference so consecutive calls keep counting from the log's start
        // rather than from zero.
        std::vector<int> stored;
        for (int i = 0; i < count; ++i) {
            clock.AdvanceSeconds(seconds);
            elapsed += seconds;
            const size_t before = host.records.size();
            Line(record);
            // Checking the size first keeps back() from reporting a record left by an earlier
            // line; only records shown with cross mark 1 were kept, those with 0 were only shown.
            if (host.records.size() > before && host.records.back().crossMark == 1) {
                stored.push_back(elapsed);
            }
        }
        return stored;
    }
};

TEST_F(LogTest, AutoLoggedWid7FileIsExact) {
    // The second argument also asks for the raw copy, which Org() reads below.
    Apply(kWid7, true);
    StartLog(LoggingOption::AutoLogging);
    EXPECT_EQ(host.paused, false);
    // A banner line fills the instrument status field and later becomes the file's ";Instrument="
    // line.
    Line(" B,WID7,1234,5.01");
    EXPECT_EQ(host.statuses.back(), (StatusCall{1, 2, "WID7\t1234\t5.01"}));
    // With the 60 s interval each of these records is due when it arrives, so both are stored.
    clock.AdvanceSeconds(60);
    Line(record);
    clock.AdvanceSeconds(60);
    Line(record);
    // A log writes through: what was stored is on disk before the log ends.
    EXPECT_TRUE(Dat().ends_with(kWid7Converted + "\r\n" + kWid7Converted + "\r\n"));
    Stop();
    EXPECT_EQ(Dat(), ";Logged WID-7 Data\r\n;SoftwareVersion=1.05\r\n" +
                         ColumnLine(kWid7, ConnectionMode::Log) +
                         ";Instrument=WID7\t1234\t5.01\r\n" + kWid7Converted + "\r\n" +
                         kWid7Converted + "\r\n;Logging Stopped after 2 record(s)\r\n");
    // The raw copy holds the lines exactly as received, with its own header and the same trailer.
    EXPECT_EQ(Org(), ";WID-7 Raw Data\r\n" + record + "\r\n" + record +
                         "\r\n;Logging Stopped after 2 record(s)\r\n");
    EXPECT_EQ(LastPanel(),
              "Logging WID-7 Data Completed\r\n\r\n2 Record(s) Logged" + WrittenTo(true));
    EXPECT_TRUE(engine->LastEnd()->succeeded);
}

TEST_F(LogTest, RecordingBlocksFollowTheirSchedule) {
    PreferenceSettings settings = Settings(kWid7);
    settings.interval = 600;
    settings.frequency = 10;
    settings.recordingBlocks = 1;
    settings.recordsPerBlock = 3;
    Apply(settings);
    StartLog(LoggingOption::AutoLogging);
    int elapsed = 0;
    // 190 records at 10 s span 1900 s; blocks of 3 records 10 s apart start 600 s after the
    // previous block's last record (620 + 600 = 1220, 1240 + 600 = 1840), and the next block would
    // begin at 2460.
    EXPECT_EQ(RecordsEvery(10, 190, elapsed),
              (std::vector<int>{600, 610, 620, 1220, 1230, 1240, 1840, 1850, 1860}));
    // At 1910 s no block is running, so the counter shows the total alone.
    Line(record);  // not due: the counter shows the block position
    EXPECT_EQ(host.statuses.back(), (StatusCall{1, 11, "9 Record(s)"}));
    // Now at 2510 s, past the block start at 2460, so this record opens a new block and the
    // counter adds its position.
    clock.AdvanceSeconds(600);
    Line(record);
    EXPECT_EQ(host.statuses.back(), (StatusCall{1, 11, "10 Record(s) [1 of 3]"}));
}

TEST_F(LogTest, LateRecordDelaysTheScheduleAndStatusLinesShiftIt) {
    Apply(kWid7);  // interval 60
    StartLog(LoggingOption::AutoLogging);
    int elapsed = 0;
    // Records at 25 s steps; the first due at 60 arrives at 75 and the next due time counts from
    // it (135), so the record at 150 is the second stored.
    EXPECT_EQ(RecordsEvery(25, 6, elapsed), (std::vector<int>{75, 150}));
    // A status line 5 s before the due time moves it 1.6 s later.
    clock.AdvanceSeconds(50);
    elapsed += 50;
    // A status line shows its value in field 6 and stores nothing; with auto logging the record
    // button stays off.
    Line(" W,23");
    EXPECT_EQ(host.statuses.back(), (StatusCall{1, 6, "23"}));
    EXPECT_FALSE(host.Enabled(Control::RecordButton));
    EXPECT_EQ(RecordsEvery(10, 1, elapsed), std::vector<int>{});  // 210: due at 211.6
    // Offsets 211 and 212: only the one after 211.6 is kept.
    EXPECT_EQ(RecordsEvery(1, 2, elapsed), std::vector<int>{212});
}

TEST_F(LogTest, ManualLoggingStoresTheRecordAfterEachPress) {
    Apply(kWid7);
    StartLog(LoggingOption::ManualLogging);
    // Before any record has arrived there is nothing to store, so the button stays off.
    EXPECT_FALSE(host.Enabled(Control::RecordButton));
    Line(record);
    EXPECT_TRUE(host.Enabled(Control::RecordButton));
    // A press marks only the next record for storing and turns the button off until another record
    // arrives.
    engine->RequestRecord();
    EXPECT_FALSE(host.Enabled(Control::RecordButton));
    Line(record);
    Line(record);
    ASSERT_EQ(host.records.size(), 3u);
    EXPECT_EQ(host.records[0].crossMark, 0);
    EXPECT_EQ(host.records[1].crossMark, 1);
    // The third record came after the stored one with no new press, so it is only shown.
    EXPECT_EQ(host.records[2].crossMark, 0);
    EXPECT_EQ(engine->State().recordCount, 1);
    EXPECT_TRUE(host.Enabled(Control::RecordButton));
    Stop();
    EXPECT_EQ(Dat(), FileHeader(kWid7, ConnectionMode::Log) + kWid7Converted +
                         "\r\n;Logging Stopped after 1 record(s)\r\n");
}

// A signal or the session's end stops a log, a transfer and a capture as
// their Stop does, with no question, and leaves nothing open.
TEST_F(LogTest, ShutdownEndsEveryConnectionAsStopDoes) {
    Apply(kWid7, true);
    StartLog(LoggingOption::CaptureAll);
    Line(record);
    // Shutdown writes the same trailers to both files as Stop and closes the port.
    engine->EndForShutdown();
    EXPECT_TRUE(Dat().ends_with(kWid7Converted + "\r\n;Logging Stopped after 1 record(s)\r\n"));
    EXPECT_TRUE(Org().ends_with(";Logging Stopped after 1 record(s)\r\n"));
    EXPECT_FALSE(engine->Connected());
    EXPECT_FALSE(link.open);

    // A fresh host clears the previous phase's calls while the engine and its files stay.
    host = ScriptedHost();
    StartTransfer("dump");
    Feed("R" + kWid7Body + "\r");
    engine->EndForShutdown();
    EXPECT_TRUE(Dat("dump").ends_with(TrailerLine(ConnectionMode::Transfer, false, 1)));
    EXPECT_FALSE(engine->Connected());

    host = ScriptedHost();
    // The host answers the capture's file request with raw.cap.
    host.saveFiles = {Path("raw.cap")};
    engine->CaptureData();
    ASSERT_TRUE(engine->Capturing());
    Feed("abc");
    engine->EndForShutdown();
    EXPECT_FALSE(engine->Capturing());
    // A capture writes the bytes as received, with no line ending added.
    EXPECT_EQ(ReadFile(Path("raw.cap")), "abc");
    // The one question comes from starting the capture; shutdown adds none.
    EXPECT_EQ(host.questions, std::vector<std::string>{kCaptureQuestion});
    EXPECT_FALSE(link.open);
}

// The end names the files and counts records and diagnostics lines apart
// (the trailer keeps counting both); a port that then will not open leaves no
// status of the last run behind.
TEST_F(LogTest, CompletionNamesFilesAndCountsDiagnosticsApart) {
    Apply(kWid7);
    StartLog(LoggingOption::CaptureAll);
    Line(diagnostics);
    Line(record);
    Line(diagnostics);
    Stop();
    // Two diagnostics lines plus one record give the trailer's count of 3, while the panel reports
    // them apart.
    EXPECT_TRUE(Dat().ends_with(";Logging Stopped after 3 record(s)\r\n"));
    EXPECT_EQ(LastPanel(),
              "Logging WID-7 Data Completed\r\n\r\n1 Record(s) Logged, and 2 diagnostics "
              "line(s)" +
                  WrittenTo());

    // The next start fails with EBUSY, so the engine stays disconnected and the status is reset to
    // an empty ignored line.
    link.openResult = PortOpenResult::Failure(EBUSY);
    StartLog(LoggingOption::AutoLogging, "next");
    EXPECT_FALSE(engine->Connected());
    EXPECT_EQ(host.statuses.back(), (StatusCall{0, static_cast<int>(LineKind::Ignored), ""}));
}

TEST_F(LogTest, ViewOnlyShowsAndWritesNothing) {
    // Both a WID-7 record and a VOQ data line are checked, since their lines differ.
    for (const InstrumentType instrument : {kWid7, kVoq}) {
        SCOPED_TRACE(InstrumentName(instrument));
        host = ScriptedHost();
        Apply(instrument);
        host.loggingOption = LoggingOption::ViewOnly;
        engine->StartLog();
        // View Only asks for no file to save to.
        EXPECT_TRUE(host.saveRequests.empty());
        const std::string line = instrument == kVoq ? " " + Digits(68, 2) : record;
        Line(line);
        // A press in View Only stores nothing: the second record still has cross mark 0.
        engine->RequestRecord();
        Line(line);
        ASSERT_EQ(host.records.size(), 2u);
        EXPECT_EQ(host.records[1],
                  (RecordCall{instrument, Converted(instrument, ConnectionMode::Log, line), 0,
                              instrument == kVoq ? 1 : 0}));
        // Firing timer 1001, the timer armed after data, ends the view with a time-out; DeliverAll
        // hands the posted end to the engine.
        engine->OnTimer(1001);
        host.DeliverAll(*engine);
        EXPECT_EQ(LastPanel(), "Viewing " + InstrumentName(instrument) +
                                   " data terminated.\r\nTimeout between records.\r\n\r\n");
        // The status line counts what was shown, not the none that were kept.
        EXPECT_EQ(host.statuses.back().text,
                  "Viewing Stopped after 2 record(s) shown; View Only keeps none");
        EXPECT_FALSE(std::filesystem::exists(Path("run.dat")));
    }
}

TEST_F(LogTest, CaptureAllWritesDiagnosticsBlocks) {
    Apply(kWid7, true);
    StartLog(LoggingOption::CaptureAll);
    const std::string labels =
        ";CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC\tmvD\tmvE\tATMP\r\n";
    const std::string diagnosticsLine = "1\t2\t3\t4\t5\t6\t7\t8\t9\t10.5\t11\r\n";
    Line(diagnostics);
    Line(diagnostics);
    // A record after diagnostics lines closes their block with ";Diagnostics=End" before the
    // converted record; both diagnostics lines count in the status.
    Line(record);
    EXPECT_EQ(host.statuses.back(), (StatusCall{1, 11, "3 Record(s)"}));
    // A banner right after a diagnostics line closes the block first.
    Line(diagnostics);
    Line(" B,WID7,1234,5.01");
    // A log that stops inside a block closes it before the trailer.
    Line(diagnostics);
    Stop();
    // Each block opens with the start marker and the column labels again.
    const std::string block = ";Diagnostics=Start\r\n" + labels;
    EXPECT_EQ(Dat(),
              FileHeader(kWid7, ConnectionMode::Log) + block + diagnosticsLine + diagnosticsLine +
                  ";Diagnostics=End\r\n" + kWid7Converted + "\r\n" + block + diagnosticsLine +
                  ";Diagnostics=End\r\n;Instrument=WID7\t1234\t5.01\r\n" + block + diagnosticsLine +
                  ";Diagnostics=End\r\n;Logging Stopped after 5 record(s)\r\n");
    // The raw copy gets the raw diagnostics lines but no banner and no block start markers; only
    // the block still open at Stop gets an end marker before the trailer.
    EXPECT_EQ(Org(), ";WID-7 Raw Data\r\n" + diagnostics + "\r\n" + diagnostics + "\r\n" + record +
                         "\r\n" + diagnostics + "\r\n" + diagnostics +
                         "\r\n;Diagnostics=End\r\n;Logging Stopped after 5 record(s)\r\n");
}

TEST_F(LogTest, CaptureAllUsesTheDecimalCommaInDiagnostics) {
    PreferenceSettings settings = Settings(kMab6);
    // Index 1 selects the decimal comma, so 10.5 is written as 10,5.
    settings.SetDecimalSepIndex(1);
    Apply(settings);
    StartLog(LoggingOption::CaptureAll);
    Line(diagnostics);
    Stop();
    EXPECT_NE(Dat().find("9\t10,5\t11\r\n"), std::string::npos);
}

TEST_F(LogTest, PauseShowsButKeepsNothing) {
    Apply(kWid7);
    StartLog(LoggingOption::ManualLogging);
    Line(record);
    ASSERT_EQ(host.timers.count(1001), 1u);
    // After a record the inactivity timer 1001 is armed for five minutes.
    EXPECT_EQ(host.timers[1001], std::chrono::milliseconds(300000));
    engine->TogglePause();
    EXPECT_EQ(host.paused, true);
    // Pausing cancels the inactivity timer and turns the record button off.
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(host.statuses.back(), (StatusCall{1, 11, "Paused.."}));
    EXPECT_FALSE(host.Enabled(Control::RecordButton));
    engine->RequestRecord();
    Line(record);
    EXPECT_TRUE(host.timers.empty());  // no time-out while paused
    // A press made while paused is not kept: the record arrives with cross mark 0.
    EXPECT_EQ(host.records.back(), (RecordCall{kWid7, kWid7Converted, 0, 1}));
    engine->TogglePause();
    EXPECT_EQ(host.paused, false);
    EXPECT_EQ(host.statuses.back(), (StatusCall{1, 11, "Resuming..."}));
    EXPECT_TRUE(host.Enabled(Control::RecordButton));
    EXPECT_TRUE(host.timers.empty());  // the next data restart it
    // The earlier press did not carry over, so a new one is needed; the count reaches only 1.
    engine->RequestRecord();
    Line(record);
    EXPECT_EQ(engine->State().recordCount, 1);
    EXPECT_EQ(host.records.back().crossMark, 1);
}

TEST_F(LogTest, CaptureAllWhilePausedKeepsNothing) {
    Apply(kWid7);
    StartLog(LoggingOption::CaptureAll);
    engine->TogglePause();
    // CaptureAll stores every line by itself, so the record button stays off whether paused or
    // not.
    EXPECT_FALSE(host.Enabled(Control::RecordButton));
    Line(record);
    Line(diagnostics);
    EXPECT_EQ(host.statuses.back(), (StatusCall{1, 11, "Paused..."}));
    engine->TogglePause();
    EXPECT_FALSE(host.Enabled(Control::RecordButton));
    Stop();
    // Neither the record nor the diagnostics line fed during the pause was counted.
    EXPECT_EQ(engine->State().recordCount, 0);
}

// One failure case: a trace name, the instrument applied, the raw stream fed as is (each with its
// own terminator, or none) and the result expected.
struct LogFailure {
    const char* name;
    InstrumentType instrument;
    std::string stream;
    ConnectionResult result;
};

TEST_F(LogTest, MalformedLinesEndTheLog) {
    // The long tail has no terminator: 76 characters with no line end are already rejected for
    // length.
    const LogFailure cases[] = {
        {"stored records", kWid7, "R" + kWid7Body + "\r", ConnectionResult::TransmittingRecords},
        {"other model's banner", kWid7, " B,MAB6,1234,5.01\r", ConnectionResult::InvalidCharacters},
        {"banner of a WID-7 on a MAB-6", kMab6, " B,WID7,1234,5.01\r",
         ConnectionResult::WrongFormat},
        {"unknown status letter", kWid7, " G,12\r", ConnectionResult::WrongFormat},
        {"'M' not first", kWid7, "1M\r", ConnectionResult::WrongFormat},
        {"MAB-6 record of 57", kMab6, "M" + Digits(56, 1) + "\r", ConnectionResult::WrongLength},
        {"long tail", kWid7, std::string(76, '1'), ConnectionResult::WrongLength},
        {"VOQ line of 65", kVoq, " " + Digits(64, 1) + "\r", ConnectionResult::WrongLength},
    };
    for (const LogFailure& c : cases) {
        SCOPED_TRACE(c.name);
        host = ScriptedHost();
        Apply(c.instrument);
        StartLog(LoggingOption::AutoLogging);
        Feed(c.stream);
        // Each case ends the log at once, with an error trailer and a panel that counts no
        // records.
        EXPECT_EQ(engine->State().result, c.result);
        EXPECT_FALSE(engine->Connected());
        EXPECT_TRUE(Dat().ends_with(";Logging Stopped [Error]\r\n"));
        EXPECT_EQ(LastPanel(), "Logging of " + InstrumentName(c.instrument) + " Data stopped:\r\n" +
                                   ResultMessage(c.result) +
                                   "\r\n\r\nLogging terminated after 0 Record(s)" + WrittenTo());
    }
}

TEST_F(LogTest, Dyk2WithoutPorometerEndsWithItsOwnMessage) {
    Apply(kDyk2);
    StartLog(LoggingOption::CaptureAll);
    Line("M" + ProbeBody(1, "07"));
    // The probe 07 record is accepted and counted.
    EXPECT_EQ(engine->State().recordCount, 1);
    // The record comes round again with the next chunk before the end is handled.
    FeedOnly("M" + ProbeBody(1, "01") + "\r");
    FeedOnly("M");
    // Two messages are queued and the wrong-instrument one comes first.
    ASSERT_EQ(host.queue.size(), 2u);
    EXPECT_EQ(host.queue.front().kind, PostedMessage::Kind::WrongInstrument);
    host.DeliverAll(*engine);
    EXPECT_EQ(host.messageBoxes,
              std::vector<std::string>{"'DYK-2 selected, no Porometer found.'\r\n\r\nPlease "
                                       "connect the DYK-2 or switch to WID-7 Mode"});
    // The count stays 1: the record that raised the end was not stored.
    EXPECT_EQ(engine->State().result, ConnectionResult::PorometerMissing);
    EXPECT_EQ(LastPanel(),
              "Logging of DYK-2 Data stopped:\r\nDYK-2 selected, no Porometer found.\r\n\r\n"
              "Logging terminated after 1 Record(s)" +
                  WrittenTo());
}

TEST_F(LogTest, Lun3RecordsCarryTheComputersTime) {
    Apply(kLun3);
    StartLog(LoggingOption::CaptureAll);
    const std::string commaRecord = "1,2,3,4,5,6,7,8,9,10,11,12";
    // A 72-character M record of spaces, with 1.5 placed in columns 40 to 42 by the next Feed.
    const std::string mRecord = "M" + std::string(71, ' ');
    // The status line and the empty line write nothing to the file; only the two records count.
    Feed(commaRecord + "\r\n" + " W,20\r\n" + "\r\n");
    Feed(mRecord.substr(0, 40) + "1.5" + mRecord.substr(43) + "\r\n");
    Stop();
    // Both records carry date and time from the fake clock rather than from the instrument.
    EXPECT_EQ(Dat(), FileHeader(kLun3, ConnectionMode::Log) + PrepareLun3(commaRecord, clock) +
                         "\r\n" +
                         "05\t12\t14\t30\t00\t1.5\r\n;Logging Stopped after 2 record(s)\r\n");
}

TEST_F(LogTest, Wid7ProbeChangeLoadsThatProbesTraces) {
    // The ini file selects probe 1 and stores traces only for probe 3.
    WriteFile(iniPath,
              "[HARVOLD]\r\nLastInstrument=2\r\n[WID-7]\r\nSetProbe=1\r\n[WID-7_Var3]\r\n"
              "GraphVar0=6\r\nGraphVar1=7\r\nGraphVar2=1000\r\nGraphVar3=1000\r\n");
    Apply(kWid7);
    StartLog(LoggingOption::ViewOnly);
    // The calls made at start are cleared, so only reconfigurations caused by probe changes
    // remain.
    host.configurations.clear();
    Line("M" + ProbeBody(1, "03"));
    ASSERT_EQ(host.configurations.size(), 1u);
    // The log goes on: the chart keeps what it shows.
    EXPECT_EQ(host.configurations[0], (DisplayConfiguration{.instrument = kWid7,
                                                            .probe = 3,
                                                            .mode = ConnectionMode::Log,
                                                            .plotSpan = 0,
                                                            .analyserRange = 1,
                                                            .graphVar = {6, 7, 1000, 1000},
                                                            .keepChart = true}));
    // The same probe again causes no new configuration.
    Line("M" + ProbeBody(2, "03"));
    Line("M" + ProbeBody(2, "05"));  // no stored traces for probe 5
    EXPECT_EQ(host.configurations.size(), 1u);
    // Probe 5 has no stored traces, so the display is left as it is, yet the engine still records
    // 5 as the previous probe.
    EXPECT_EQ(engine->PreviousProbe(), 5);
}

TEST_F(LogTest, ControlsFollowTheConnection) {
    Apply(kWid7);
    EXPECT_TRUE(host.Enabled(Control::TransferButton));
    EXPECT_TRUE(host.Enabled(Control::LogButton));
    EXPECT_FALSE(host.Enabled(Control::StopButton));
    EXPECT_TRUE(host.Enabled(Control::CaptureMenu));
    StartLog(LoggingOption::ManualLogging);
    // Expected while running: the table for a running manual log, with the record button off until
    // data arrives.
    EXPECT_EQ(host.controls, [] {
        ControlStates running =
            EnableTable(kWid7, false, ConnectionMode::Log, LoggingOption::ManualLogging);
        running.Set(Control::RecordButton, false);
        return running;
    }());
    EXPECT_TRUE(host.Enabled(Control::LogStopMenu));
    EXPECT_FALSE(host.Enabled(Control::TransferStopMenu));
    Line(" B,WID7,1234,5.01");
    // A banner is not a record, so it does not turn the record button on.
    EXPECT_FALSE(host.Enabled(Control::RecordButton));
    Line(record);
    EXPECT_TRUE(host.Enabled(Control::RecordButton));
    Stop();
    // After Stop the controls return to the idle table for the same option.
    EXPECT_EQ(host.controls,
              EnableTable(kWid7, true, ConnectionMode::Log, LoggingOption::ManualLogging));
    // Record, Pause and Comment follow the last logging option into a Transfer.
    StartTransfer("next");
    EXPECT_TRUE(host.Enabled(Control::CommentButton));
    EXPECT_TRUE(host.Enabled(Control::TransferStopMenu));
}

TEST_F(LogTest, CommentsStayOnOneLineInTheFilesCodePage) {
    Apply(kWid7);
    StartLog(LoggingOption::ManualLogging);
    clock.AdvanceSeconds(7);
    // Backslashes are doubled, a tab becomes \t and each of \r\n, \r and \n becomes one \n;
    // characters with a byte in the file's code page take that byte, the others and the invalid
    // byte become '?'.
    engine->InsertComment("a\\nb\tc\r\nd\re\nf \xE2\x82\xAC \xC3\xBC \xE2\x98\x83 \xFF");
    // An empty comment writes no line.
    engine->InsertComment("");
    Stop();
    EXPECT_EQ(Dat(), FileHeader(kWid7, ConnectionMode::Log) +
                         ";Comment=05/12/2026 14:30:07\ta\\\\nb\\tc\\nd\\ne\\nf \x80 \xFC ? ?\r\n"
                         ";Logging Stopped after 0 record(s)\r\n");
}

TEST_F(LogTest, ClosingTheWindowAsksAndEndsAsStopped) {
    Apply(kWid7);
    StartLog(LoggingOption::ManualLogging);
    host.yesNoAnswers = {false};
    // Answering no keeps the log running and the window open.
    EXPECT_FALSE(engine->CloseProgram());
    EXPECT_EQ(host.questions.back(), "Stop Logging?");
    EXPECT_TRUE(engine->ConnectionRunning());
    host.yesNoAnswers = {true};
    // Answering yes ends the log with the normal trailer and lets the program close.
    EXPECT_TRUE(engine->CloseProgram());
    EXPECT_FALSE(engine->Connected());
    EXPECT_TRUE(Dat().ends_with(";Logging Stopped after 0 record(s)\r\n"));
}

TEST_F(LogTest, GraphOptionsReconfigureTheRunningDisplay) {
    Apply(kDyk2);
    StartLog(LoggingOption::ViewOnly);
    host.configurations.clear();
    PreferenceSettings edited = Settings(kDyk2);
    edited.analyserRange = 3;
    edited.graphVar = {5, 6, 1000, 1000};
    edited.plotSpan = 2;
    edited.probe = 1;
    // Editing graph options during a run reconfigures the display once without ending the
    // connection.
    engine->ApplyGraphSettings(edited);
    ASSERT_EQ(host.configurations.size(), 1u);
    // The DYK-2 always shows its porometer.
    EXPECT_EQ(host.configurations[0], (DisplayConfiguration{.instrument = kDyk2,
                                                            .probe = 7,
                                                            .mode = ConnectionMode::Log,
                                                            .plotSpan = 2,
                                                            .analyserRange = 3,
                                                            .graphVar = {5, 6, 1000, 1000}}));
    EXPECT_TRUE(engine->ConnectionRunning());
}

TEST_F(LogTest, PreferencesAfterALogTakeTheNewInstrument) {
    Apply(kWid7);
    StartLog(LoggingOption::ViewOnly);
    Stop();
    Apply(kVoq);
    EXPECT_EQ(engine->State().instrument, kVoq);
    // Applying new preferences after a log sets the engine back to Transfer mode for the new
    // instrument, with its line speed and idle instructions.
    EXPECT_EQ(engine->State().mode, ConnectionMode::Transfer);
    EXPECT_EQ(link.lineSpeedFor, kVoq);
    EXPECT_EQ(LastPanel(), IdleInstructionMessage(kVoq, "VOQ", 3));
}

}  // namespace
}  // namespace harvold::testing
