#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "connection/engine_fixture.h"
#include "datafile/data_file_lines.h"

namespace harvold::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Runs the host's timers on the fake clock: a timer started (or started
// again) by the engine fires once the clock has moved past its period.
class TimeoutTest : public EngineTest {
  protected:
    const std::string record = "M" + kWid7Body;

    void NewHost() {
        host = ScriptedHost();
        seenStarts_ = 0;
        deadline_.reset();
    }
    // Call after every engine call that may start or kill the timer.
    void TrackTimer() {
        if (host.timerStarts != seenStarts_) {
            seenStarts_ = host.timerStarts;
            const auto timer = host.timers.find(Connection::kInactivityTimerId);
            if (timer != host.timers.end()) {
                deadline_ = now_ + timer->second;
            }
        }
        if (host.timers.count(Connection::kInactivityTimerId) == 0) {
            deadline_.reset();
        }
    }
    void Line(const std::string& line) {
        Feed(line + "\r");
        TrackTimer();
    }
    void Advance(seconds by) {
        clock.AdvanceSeconds(static_cast<double>(by.count()));
        now_ += by;
        if (deadline_ && now_ >= *deadline_) {
            deadline_.reset();
            engine->OnTimer(Connection::kInactivityTimerId);
            host.DeliverAll(*engine);
            TrackTimer();
        }
    }

  private:
    milliseconds now_{0};
    std::optional<milliseconds> deadline_;
    int seenStarts_ = 0;
};

// Five minutes without data end a recording log as failed; each record starts
// the five minutes again, so one at 4:59 carries the log to 9:59.
TEST_F(TimeoutTest, RecordingLogEndsFiveMinutesAfterItsLastRecord) {
    struct Case {
        const char* name;
        LoggingOption option;
        int recordCount;  // stored of the two records
    };
    const Case cases[] = {
        {"auto", LoggingOption::AutoLogging,
         1},  // the first record comes before the first due time
        {"manual", LoggingOption::ManualLogging, 1},
        {"capture all", LoggingOption::CaptureAll, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewHost();
        Apply(kWid7, true);
        StartLog(c.option, c.name);
        TrackTimer();
        Line(record);
        EXPECT_EQ(host.timers[Connection::kInactivityTimerId], milliseconds(300000));
        Advance(seconds(299));
        ASSERT_TRUE(engine->ConnectionRunning());
        if (c.option == LoggingOption::ManualLogging) {
            engine->RequestRecord();
        }
        Line(record);  // at 4:59
        Advance(seconds(299));
        EXPECT_TRUE(engine->ConnectionRunning()) << "ended 5 min after the first record";
        Advance(seconds(1));  // 9:59, 5 min after the second record
        EXPECT_FALSE(engine->ConnectionRunning());
        EXPECT_FALSE(engine->Connected());
        EXPECT_EQ(engine->State().result, ConnectionResult::RecordTimeout);
        ASSERT_TRUE(engine->LastEnd().has_value());
        EXPECT_FALSE(engine->LastEnd()->succeeded);
        EXPECT_EQ(LastPanel(), "Logging of WID-7 Data stopped:\r\n" +
                                   ResultMessage(ConnectionResult::RecordTimeout) +
                                   "\r\n\r\nLogging terminated after " +
                                   std::to_string(c.recordCount) + " Record(s)" +
                                   WrittenTo(true, c.name));

        std::string records;
        std::string rawRecords;
        for (int i = 0; i < c.recordCount; ++i) {
            records += kWid7Converted + "\r\n";
            rawRecords += record + "\r\n";
        }
        const std::string dat =
            FileHeader(kWid7, ConnectionMode::Log) + records + ";Logging Stopped [Error]\r\n";
        const std::string org = ";WID-7 Raw Data\r\n" + rawRecords + ";Logging Stopped [Error]\r\n";
        EXPECT_EQ(Dat(c.name), dat);
        EXPECT_EQ(Org(c.name), org);
        // Closed: what arrives afterwards reaches neither file.
        Line(record);
        EXPECT_EQ(Dat(c.name), dat);
        EXPECT_EQ(Org(c.name), org);
    }
}

}  // namespace
}  // namespace harvold::testing
