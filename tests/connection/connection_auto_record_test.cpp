#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "connection/engine_fixture.h"
#include "datafile/data_file_lines.h"

namespace harvold::testing {
namespace {

class AutoRecordTest : public EngineTest {
  protected:
    const std::string record = "M" + kWid7Body;

    // A record every 25 s from the log's start, Record pressed before those at
    // the offsets in `presses`; the offsets of the records that were stored.
    std::vector<int> Run(int count, const std::vector<int>& presses) {
        std::vector<int> stored;
        for (int elapsed = 25; elapsed <= 25 * count; elapsed += 25) {
            clock.AdvanceSeconds(25);
            if (std::find(presses.begin(), presses.end(), elapsed) != presses.end()) {
                engine->RequestRecord();
            }
            const size_t before = host.records.size();
            Feed(record + "\r");
            if (host.records.size() > before && host.records.back().crossMark == 1) {
                stored.push_back(elapsed);
            }
        }
        return stored;
    }
};

// Record during auto logging keeps one more record and leaves the schedule
// (due every 60 s from the last scheduled record) where it was.
TEST_F(AutoRecordTest, RecordPressAddsOneRecordAndKeepsTheSchedule) {
    struct Case {
        const char* name;
        std::vector<int> presses;
        std::vector<int> stored;
    };
    const Case cases[] = {
        {"no press", {}, {75, 150, 225}},
        {"press between due times", {100}, {75, 100, 150, 225}},
        {"two presses", {100, 175}, {75, 100, 150, 175, 225}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host = ScriptedHost();
        Apply(kWid7);  // interval 60
        StartLog(LoggingOption::AutoLogging);
        EXPECT_EQ(Run(9, c.presses), c.stored);
        EXPECT_EQ(engine->State().recordCount, static_cast<int>(c.stored.size()));
        Stop();
        std::string lines;
        for (size_t i = 0; i < c.stored.size(); ++i) {
            lines += kWid7Converted + "\r\n";
        }
        EXPECT_EQ(Dat(), FileHeader(kWid7, ConnectionMode::Log) + lines +
                             ";Logging Stopped after " + std::to_string(c.stored.size()) +
                             " record(s)\r\n");
    }
}

}  // namespace
}  // namespace harvold::testing
