// A Log that loses its device with "resume" on: it waits with the port closed
// and goes on in the same files when the device is back.

#include <gtest/gtest.h>

#include <cerrno>

#include "connection/engine_fixture.h"
#include "datafile/data_file_lines.h"
#include "datafile/raw_copy.h"

namespace harvold::testing {
namespace {

class ReconnectTest : public EngineTest {
  protected:
    const std::string record = "M" + kWid7Body;
    const std::string diagnostics = " D,1,2,3,4,5,6,7,8,9,10.5,11";

    void Line(const std::string& line) { Feed(line + "\r"); }

    void ApplyResume(bool resume, bool saveOrg = true) {
        PreferenceSettings settings = Settings(kWid7, saveOrg);
        settings.resumeLogging = resume ? 1 : 0;
        Apply(settings);
    }

    void LoseDevice() {
        engine->OnPortLost();
        host.DeliverAll(*engine);
    }

    // The watch wakes the engine while the device is still missing, then once
    // it is back.
    void DeviceBack() {
        link.openResult = PortOpenResult::Failure(ENOENT);
        engine->OnDeviceChanged();
        ASSERT_TRUE(engine->State().waitingForDevice);
        link.openResult = {PortOpenResult::Status::Opened};
        engine->OnDeviceChanged();
        host.DeliverAll(*engine);
    }
};

TEST_F(ReconnectTest, CaptureAllGoesOnInTheSameFiles) {
    ApplyResume(true);
    StartLog(LoggingOption::CaptureAll);
    Line(diagnostics);
    Line(record);
    Line(diagnostics);
    // Half a record is in the buffer when the adapter goes.
    Feed(record.substr(0, 20));
    clock.AdvanceSeconds(5);
    LoseDevice();

    EXPECT_FALSE(link.open);
    EXPECT_TRUE(link.watching);
    EXPECT_TRUE(engine->Connected());
    EXPECT_TRUE(engine->ConnectionRunning());
    EXPECT_TRUE(engine->State().receiveBuffer.empty());
    EXPECT_EQ(
        host.statuses.back(),
        (StatusCall{1, 0, "Waiting for the instrument on Com 3 (connection lost at 14:30:05)..."}));
    EXPECT_TRUE(host.timers.empty());
    // Nothing else may start on the port meanwhile.
    engine->StartTransfer();
    EXPECT_EQ(link.opens, 1);

    clock.AdvanceSeconds(60);
    DeviceBack();
    EXPECT_TRUE(link.open);
    EXPECT_FALSE(link.watching);
    EXPECT_FALSE(engine->State().waitingForDevice);
    EXPECT_EQ(link.opens, 3);
    // A chunk that starts mid-line is the tail of a line sent while nobody
    // listened; it must not join the half record from before.
    Feed(record.substr(20) + "\r");
    Line(record);
    Line(diagnostics);
    Stop();

    const std::string block =
        ";Diagnostics=Start\r\n"
        ";CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC\tmvD\tmvE\tATMP\r\n";
    const std::string diagnosticsLine = "1\t2\t3\t4\t5\t6\t7\t8\t9\t10.5\t11\r\n";
    EXPECT_EQ(Dat(), FileHeader(kWid7, ConnectionMode::Log) + block + diagnosticsLine +
                         ";Diagnostics=End\r\n" + kWid7Converted + "\r\n" + block +
                         diagnosticsLine +
                         ";Diagnostics=End\r\n"
                         ";Comment=05/12/2026 14:30:05\tConnection lost\r\n"
                         ";Comment=05/12/2026 14:31:05\tConnection resumed\r\n" +
                         kWid7Converted + "\r\n" + block + diagnosticsLine +
                         ";Diagnostics=End\r\n;Logging Stopped after 5 record(s)\r\n");
    // The raw copy holds what the instrument sent and nothing of the gap.
    EXPECT_EQ(Org(), ";WID-7 Raw Data\r\n" + diagnostics + "\r\n" + record + "\r\n" + diagnostics +
                         "\r\n" + record + "\r\n" + diagnostics +
                         "\r\n;Diagnostics=End\r\n;Logging Stopped after 5 record(s)\r\n");
    EXPECT_TRUE(engine->LastEnd()->succeeded);
}

TEST_F(ReconnectTest, AutoLogKeepsItsScheduleCountAndPause) {
    ApplyResume(true, false);
    StartLog(LoggingOption::AutoLogging);
    clock.AdvanceSeconds(61);
    Line(record);
    const ConnectionState before = engine->State();
    const double dueBefore = engine->Schedule().NextDue();
    ASSERT_EQ(before.recordCount, 1);
    engine->TogglePause();
    LoseDevice();
    clock.AdvanceSeconds(30);
    DeviceBack();

    const ConnectionState& after = engine->State();
    EXPECT_EQ(after.recordCount, 1);
    EXPECT_EQ(engine->Schedule().NextDue(), dueBefore);
    EXPECT_EQ(after.loggingOption, LoggingOption::AutoLogging);
    EXPECT_TRUE(after.paused);
    EXPECT_EQ(host.paused, true);
    // Paused: shown, not kept, and no inactivity timer.
    Line(record);
    EXPECT_EQ(engine->State().recordCount, 1);
    EXPECT_TRUE(host.timers.empty());

    engine->TogglePause();
    clock.AdvanceSeconds(60);
    Line(record);
    EXPECT_EQ(engine->State().recordCount, 2);
    EXPECT_EQ(host.timers.count(Connection::kInactivityTimerId), 1u);
}

TEST_F(ReconnectTest, StopOrCloseWhileWaitingEndsTheLogWithItsTrailer) {
    for (const bool closeWindow : {false, true}) {
        SCOPED_TRACE(closeWindow ? "window closed" : "stop");
        ApplyResume(true);
        StartLog(LoggingOption::ManualLogging);
        engine->RequestRecord();
        Line(record);
        LoseDevice();
        if (closeWindow) {
            host.yesNoAnswers = {true};
            EXPECT_TRUE(engine->CloseProgram());
            EXPECT_EQ(host.questions.back(), "Stop Logging?");
        } else {
            Stop();
        }
        EXPECT_FALSE(engine->Connected());
        EXPECT_FALSE(link.watching);
        EXPECT_TRUE(
            Dat().ends_with(";Comment=05/12/2026 14:30:00\tConnection lost\r\n"
                            ";Logging Stopped after 1 record(s)\r\n"));
        EXPECT_TRUE(Org().ends_with(record + "\r\n;Logging Stopped after 1 record(s)\r\n"));
        EXPECT_TRUE(engine->LastEnd()->succeeded);
        // A late wake-up of the watch finds nothing to do.
        engine->OnDeviceChanged();
        EXPECT_FALSE(link.open);
    }
}

TEST_F(ReconnectTest, OtherwiseALostDeviceEndsTheConnection) {
    struct Case {
        const char* name;
        bool resume;
        bool log;
        bool watchWorks;
    };
    const Case cases[] = {
        {"setting off", false, true, true},
        {"a transfer", true, false, true},
        {"no watch possible", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplyResume(c.resume, false);
        link.watchResult = c.watchWorks;
        if (c.log) {
            StartLog(LoggingOption::CaptureAll);
        } else {
            StartTransfer();
        }
        Line(c.log ? record : "R" + kWid7Body);
        LoseDevice();
        EXPECT_FALSE(engine->ConnectionRunning());
        EXPECT_FALSE(engine->Connected());
        EXPECT_FALSE(link.watching);
        EXPECT_EQ(engine->LastEnd()->result, ConnectionResult::ConnectionLost);
        EXPECT_FALSE(engine->LastEnd()->succeeded);
    }
}

// Received data that waited too long to be handled: the port has stopped
// reading, so a Log must not wait for the device as after a loss; it ends with
// what it had, and the message says why.
TEST_F(ReconnectTest, ReceiveOverrunEndsEvenAResumingLog) {
    ApplyResume(true, false);
    StartLog(LoggingOption::CaptureAll);
    Line(record);
    engine->OnReceiveOverrun();
    host.DeliverAll(*engine);
    EXPECT_FALSE(engine->ConnectionRunning());
    EXPECT_FALSE(engine->Connected());
    EXPECT_FALSE(link.watching);
    ASSERT_TRUE(engine->LastEnd().has_value());
    EXPECT_EQ(engine->LastEnd()->result, ConnectionResult::ReceiveOverrun);
    EXPECT_FALSE(engine->LastEnd()->succeeded);
    EXPECT_NE(engine->LastEnd()->message.find("Received data could not be handled in time"),
              std::string::npos)
        << engine->LastEnd()->message;
    EXPECT_NE(engine->LastEnd()->message.find("terminated after 1 Record(s)"), std::string::npos);
    EXPECT_TRUE(Dat().ends_with(";Logging Stopped [Error]\r\n")) << Dat();
}

TEST_F(ReconnectTest, ViewOnlyResumesWithoutAFile) {
    ApplyResume(true);
    StartLog(LoggingOption::ViewOnly);
    Line(record);
    LoseDevice();
    EXPECT_TRUE(link.watching);
    DeviceBack();
    EXPECT_TRUE(link.open);
    Line(record);
    EXPECT_EQ(host.records.size(), 2u);
    Stop();
    EXPECT_FALSE(std::filesystem::exists(Path("run.dat")));
    EXPECT_EQ(LastPanel(), "Viewing WID-7 data completed.\r\n\r\n");
}

TEST_F(ReconnectTest, AFileThatCannotTakeTheCommentEndsTheLog) {
    ASSERT_EQ(::symlink("/dev/full", Path("full.dat").c_str()), 0);
    ApplyResume(true, false);
    StartLog(LoggingOption::CaptureAll, "full");
    LoseDevice();
    EXPECT_FALSE(engine->ConnectionRunning());
    EXPECT_FALSE(link.watching);
    EXPECT_EQ(engine->LastEnd()->result, ConnectionResult::FileWriteFailed);
}

}  // namespace
}  // namespace harvold::testing
