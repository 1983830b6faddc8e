#include "datafile/record_year.h"

#include <gtest/gtest.h>

#include <vector>

namespace harvold {
namespace {

// Each case feeds months in order and expects the year given for each.
TEST(RecordYearCounterTest, MonthsCountTheYearOn) {
    struct Case {
        const char* name;
        std::vector<long> months;
        std::vector<int> years;
    };
    const Case cases[] = {
        {"same month", {3, 3, 3}, {2010, 2010, 2010}},
        {"December into January", {11, 12, 1, 2}, {2010, 2010, 2011, 2011}},
        {"two turns of the year", {12, 1, 12, 1}, {2010, 2011, 2011, 2012}},
        // A line without a real month neither turns the year nor becomes the
        // month that the next record is compared with.
        {"no month between", {12, 0, 13, -1, 12}, {2010, 2010, 2010, 2010, 2010}},
        {"no month first", {0, 5, 4}, {2010, 2010, 2011}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordYearCounter counter{2010, 0};
        std::vector<int> years;
        for (const long month : c.months) {
            years.push_back(counter.Count(month));
        }
        EXPECT_EQ(years, c.years);
    }
}

}  // namespace
}  // namespace harvold
