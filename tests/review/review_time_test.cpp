#include "review/review_time.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace harvold {
namespace {

TEST(ReviewTimeTest, CalendarSecondsRoundTripAndCarry) {
    const struct {
        CalendarTime in;
        const char* text;
    } cases[] = {
        {{1970, 1, 1, 0, 0, 0}, "01/01/1970 00:00:00"},
        {{2024, 2, 29, 12, 30, 15}, "29/02/2024 12:30:15"},
        {{2026, 12, 31, 23, 59, 59}, "31/12/2026 23:59:59"},
        {{1969, 12, 31, 23, 0, 0}, "31/12/1969 23:00:00"},
        // Hour 24 and minute 60 are accepted in records; they carry over.
        {{2026, 12, 31, 24, 0, 0}, "01/01/2027 00:00:00"},
        {{2026, 3, 5, 10, 60, 0}, "05/03/2026 11:00:00"},
        // No real date: the first of the year's January.
        {{2026, 0, 0, 8, 0, 0}, "01/01/2026 08:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ReviewSeconds seconds = ToReviewSeconds(c.in);
        EXPECT_EQ(FormatFullTime(seconds), c.text);
        EXPECT_EQ(ToReviewSeconds(FromReviewSeconds(seconds)), seconds);
    }
    EXPECT_EQ(ToReviewSeconds({2027, 1, 1, 0, 0, 0}) - ToReviewSeconds({2026, 12, 31, 0, 0, 0}),
              86400);
}

std::vector<std::string> Labels(const std::vector<TimeTick>& ticks) {
    std::vector<std::string> labels;
    for (const TimeTick& tick : ticks) {
        labels.push_back(tick.label);
    }
    return labels;
}

int SixPixelsAChar(const std::string& text) {
    return 6 * static_cast<int>(text.size());
}

// Records of a log one after the other, days repeating, with the dates a
// record may hold (month 0, day 0, hour 24): the memo stamps each as
// ToReviewSeconds does.
TEST(ReviewTimeTest, DayStartMemoStampsAsToReviewSeconds) {
    std::mt19937 random(5);
    DayStartMemo memo;
    CalendarTime time{2025, 12, 31, 23, 59, 0};
    for (int n = 0; n < 5000; ++n) {
        switch (random() % 6) {
            case 0:
                time.day = static_cast<int>(random() % 33);
                break;
            case 1:
                time.month = static_cast<int>(random() % 14);
                break;
            case 2:
                time.year += static_cast<int>(random() % 3) - 1;
                break;
            default:
                time.hour = static_cast<int>(random() % 25);
                time.minute = static_cast<int>(random() % 61);
                time.second = static_cast<int>(random() % 61);
                break;
        }
        ASSERT_EQ(memo.Stamp(time), ToReviewSeconds(time))
            << time.day << "/" << time.month << "/" << time.year;
    }
}

TEST(ReviewTimeTest, TicksFollowTheZoomLevel) {
    const ReviewSeconds start = ToReviewSeconds({2026, 12, 31, 23, 58, 50});
    const struct {
        ReviewSeconds from;
        ReviewSeconds span;
        ReviewSeconds step;
        std::vector<std::string> firstLabels;
    } cases[] = {
        // 600 pixels, 6 pixels a character and 10 between labels: 3 minutes
        // gives 30-second steps, with the date at the first tick and where the
        // day changes.
        {start, 180, 30, {"31/12 23:59:00", "23:59:30", "01/01 00:00:00", "00:00:30"}},
        // A day: three-hour steps on whole hours; the short labels between
        // dated ones leave room for them.
        {ToReviewSeconds({2026, 5, 4, 1, 0, 0}),
         86400,
         3 * 3600,
         {"04/05 03:00", "06:00", "09:00", "12:00"}},
        // Over a year: quarters, on the first of the month, with the year.
        {ToReviewSeconds({2026, 2, 10, 0, 0, 0}),
         400 * 86400,
         0,
         {"01/04/2026", "01/07/2026", "01/10/2026", "01/01/2027"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLabels.front());
        const std::vector<TimeTick> ticks =
            TimeTicks(c.from, c.from + c.span, 600, SixPixelsAChar, 10);
        ASSERT_GE(ticks.size(), c.firstLabels.size());
        std::vector<std::string> labels = Labels(ticks);
        labels.resize(c.firstLabels.size());
        EXPECT_EQ(labels, c.firstLabels);
        for (size_t i = 1; i < ticks.size(); ++i) {
            EXPECT_GT(ticks[i].time, ticks[i - 1].time);
            if (c.step > 0) {
                EXPECT_EQ(ticks[i].time - ticks[i - 1].time, c.step);
            }
        }
        EXPECT_GE(ticks.front().time, c.from);
        EXPECT_LE(ticks.back().time, c.from + c.span);
    }
    EXPECT_TRUE(TimeTicks(start, start, 600, SixPixelsAChar, 10).empty());

    // A file whose months keep running backwards spans many thousand years:
    // the labels still keep their distance.
    const ReviewSeconds far = ToReviewSeconds({500'000, 1, 1, 0, 0, 0});
    const std::vector<TimeTick> years = TimeTicks(start, far, 600, SixPixelsAChar, 10);
    EXPECT_GE(years.size(), 2u);
    EXPECT_LE(years.size(), 7u);
    EXPECT_EQ(years[0].label, "01/01/100000");
}

TEST(ReviewTimeTest, LabelsAreAsDenseAsTheirOwnWidthsAllowAndNeverOverlap) {
    constexpr int kGap = 10;
    // A font wide enough that "00/00 00:00:00" would not fit two days apart
    // on 800 pixels over 12 days, while a date does.
    const auto measure = [](const std::string& text) { return 10 * static_cast<int>(text.size()); };
    const ReviewSeconds start = ToReviewSeconds({2026, 3, 7, 13, 41, 17});
    constexpr ReviewSeconds kDay = 86400;
    const ReviewSeconds spans[] = {60,         10 * 60,    3600,       6 * 3600,
                                   kDay,       3 * kDay,   12 * kDay,  40 * kDay,
                                   200 * kDay, 730 * kDay, 3650 * kDay};
    for (const ReviewSeconds span : spans) {
        for (const int width : {400, 800, 1600}) {
            SCOPED_TRACE(testing::Message() << span << " s across " << width << " px");
            const std::vector<TimeTick> ticks =
                TimeTicks(start, start + span, width, measure, kGap);
            EXPECT_GE(ticks.size(), 2u);
            for (size_t i = 1; i < ticks.size(); ++i) {
                const auto x = [&](size_t at) { return (ticks[at].time - start) * width / span; };
                const double previousRight = x(i - 1) + measure(ticks[i - 1].label) / 2.0;
                const double left = x(i) - measure(ticks[i].label) / 2.0;
                EXPECT_GE(left - previousRight, kGap)
                    << ticks[i - 1].label << " | " << ticks[i].label;
            }
        }
    }
    // Date labels are narrower than date-and-time ones: a 12-day run on 800
    // pixels is labelled every other day at least.
    const std::vector<TimeTick> days = TimeTicks(start, start + 12 * kDay, 800, measure, kGap);
    EXPECT_GE(days.size(), 5u);
}

}  // namespace
}  // namespace harvold
