/*
 * Checks the conversion between local date-times and OLE day numbers in both directions. Also
 * checks that FakeClock carries a fractional advance across a year end, keeping the milliseconds.
 */
#include <gtest/gtest.h>

#include "common/clock.h"

namespace harvold {
namespace {

TEST(Clock, OleDateRoundTrips) {
    struct Case {
        LocalDateTime time;
        double ole;
    };
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
        {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        {{2000, 1, 1, 12, 0, 0, 0}, 36526.5},
        {{2026, 12, 12, 6, 0, 0, 0}, 46368.25},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ToOleDate(c.time), c.ole);
        EXPECT_EQ(FromOleDate(c.ole), c.time);
    }
}

TEST(Clock, FakeClockAdvancesAcrossMidnight) {
    FakeClock clock({2026, 12, 31, 23, 59, 59, 0});
    // 23:59:59.000 plus 1.6 seconds rolls the day, month and year over to 00:00:00.600.
    clock.AdvanceSeconds(1.6);
    EXPECT_EQ(clock.Now(), (LocalDateTime{2027, 1, 1, 0, 0, 0, 600}));
}

}  // namespace
}  // namespace harvold
