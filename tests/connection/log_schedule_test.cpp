/*
 * Checks the logging scheduler that decides, record by record, whether an incoming record is
 * stored. Each case starts a LogSchedule with a plan and a start time, then replays a list of
 * steps. Record arrivals go to TakeRecord at a time built by At, status lines go to
 * DelayForStatusLine, and presses go to Arm. RunSteps collects the second and block index of every
 * record TakeRecord accepts, and each case compares that list with its expectation. Start must
 * come before the steps, and the last test shows that it also clears an earlier press and the
 * block position.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/clock.h"
#include "connection/log_schedule.h"

namespace harvold {
namespace {

constexpr double kStart = 46361.25;  // an OLE date
// Every status step delays by this much. With the first due time at 60 s it moves to 61.6 s, so
// the record at 61 s is skipped and the one at 61.7 s is stored.
constexpr double kStatusDelay = 1.6;

// Divides by kSecondsPerDay to turn seconds after kStart into kStart's day-based unit, so every
// time the schedule sees is kStart plus a fraction of a day.
double At(double seconds) {
    return kStart + seconds / kSecondsPerDay;
}

struct Step {
    enum Kind { Record, Status, Press } kind;
    double seconds;  // since the start; unused for Press
};

// Records every `period` seconds up to `until`, with `extra` steps put before
// the record of the same second.
std::vector<Step> Records(double period, double until, std::vector<Step> extra = {}) {
    std::vector<Step> steps;
    // The periods used are whole seconds, so t stays exact and the equality test below matches
    // extras placed on multiples of the period; an extra on any other second is never emitted.
    for (double t = period; t <= until; t += period) {
        for (const Step& step : extra) {
            if (step.seconds == t) {
                steps.push_back(step);
            }
        }
        steps.push_back({Step::Record, t});
    }
    return steps;
}

struct Stored {
    double seconds;
    int blockIndex;
};

std::vector<Stored> RunSteps(LogSchedule& schedule, const std::vector<Step>& steps) {
    std::vector<Stored> stored;
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Record:
                if (schedule.TakeRecord(At(step.seconds))) {
                    // The block index is read after TakeRecord, so it belongs to the record just
                    // stored; in a block of three, the third record reads 0.
                    stored.push_back({step.seconds, schedule.BlockIndex()});
                }
                break;
            case Step::Status:
                // The step's seconds are not passed on; only the position of a status step in the
                // list matters.
                schedule.DelayForStatusLine(kStatusDelay);
                break;
            case Step::Press:
                schedule.Arm();
                break;
        }
    }
    return stored;
}

TEST(LogSchedule, StoresWhatTheScheduleAndRecordPressesAskFor) {
    const LogSchedulePlan manual{false, 60, 10, false, 0};
    const LogSchedulePlan every60{true, 60, 10, false, 0};
    // The expected times below show these plans spacing blocks 60 s apart and records within a
    // block 10 s apart: stored at 60, 70 and 80, then at 140 and 150.
    const LogSchedulePlan blocksOf3{true, 60, 10, true, 3};
    struct Case {
        const char* name;
        LogSchedulePlan plan;
        std::vector<Step> steps;
        std::vector<Stored> stored;
    };
    // In the second auto case, the next due time counts from the stored record: 75 + 60 = 135, so
    // the record at 150 comes next, then 150 + 60 = 210 gives 225. A press at 100 stores that
    // record without shifting 150 and 225.
    const Case cases[] = {
        {"manual stores only after a press",
         manual,
         Records(10, 40, {{Step::Press, 20}, {Step::Press, 40}}),
         {{20, 0}, {40, 0}}},
        {"manual ignores status lines", manual, {{Step::Status, 5}, {Step::Record, 10}}, {}},
        {"first record one interval after the start",
         every60,
         Records(25, 225),
         {{75, 0}, {150, 0}, {225, 0}}},
        // Due times are sums of OLE dates; a record right at one must not miss it.
        {"records exactly at their due time",
         every60,
         Records(60, 300),
         {{60, 0}, {120, 0}, {180, 0}, {240, 0}, {300, 0}}},
        {"a press between due times adds one record",
         every60,
         Records(25, 225, {{Step::Press, 100}}),
         {{75, 0}, {100, 0}, {150, 0}, {225, 0}}},
        // The due record is stored by the schedule; the press keeps the next one.
        {"a press before a due record",
         every60,
         Records(25, 125, {{Step::Press, 75}}),
         {{75, 0}, {100, 0}}},
        {"a status line pushes the due time back",
         every60,
         {{Step::Status, 30}, {Step::Record, 61}, {Step::Record, 61.7}},
         {{61.7, 0}}},
        {"blocks: records a frequency apart, then an interval",
         blocksOf3,
         Records(5, 150),
         {{60, 1}, {70, 2}, {80, 0}, {140, 1}, {150, 2}}},
        {"a press inside a block leaves the block alone",
         blocksOf3,
         Records(5, 80, {{Step::Press, 65}}),
         {{60, 1}, {65, 1}, {70, 2}, {80, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogSchedule schedule;
        schedule.Start(c.plan, kStart);
        const std::vector<Stored> stored = RunSteps(schedule, c.steps);
        // On a count mismatch ASSERT_EQ returns from the whole test, so later cases do not run and
        // the loop below never indexes past either vector.
        ASSERT_EQ(stored.size(), c.stored.size());
        for (size_t i = 0; i < stored.size(); ++i) {
            EXPECT_DOUBLE_EQ(stored[i].seconds, c.stored[i].seconds) << i;
            EXPECT_EQ(stored[i].blockIndex, c.stored[i].blockIndex) << i;
        }
    }
}

TEST(LogSchedule, RecordPressLeavesTheDueTimeAlone) {
    LogSchedule schedule;
    schedule.Start({true, 60, 10, false, 0}, kStart);
    ASSERT_TRUE(schedule.TakeRecord(At(60)));
    const double due = schedule.NextDue();
    EXPECT_DOUBLE_EQ(due, At(120));
    // A press arms one extra record: the record at 90 is stored without moving the due time from
    // 120, and the one at 100 is refused because the press was used up.
    schedule.Arm();
    EXPECT_TRUE(schedule.TakeRecord(At(90)));
    EXPECT_EQ(schedule.NextDue(), due);
    EXPECT_FALSE(schedule.TakeRecord(At(100)));
}

TEST(LogSchedule, StartForgetsTheLastLog) {
    LogSchedule schedule;
    schedule.Start({true, 60, 10, true, 3}, kStart);
    ASSERT_TRUE(schedule.TakeRecord(At(60)));
    schedule.Arm();
    // The earlier press does not carry over into the new manual run, so even a late record is
    // refused, and the block index is back at 0.
    schedule.Start({false, 60, 10, false, 0}, At(100));
    EXPECT_EQ(schedule.BlockIndex(), 0);
    EXPECT_FALSE(schedule.TakeRecord(At(500)));
}

}  // namespace
}  // namespace harvold
