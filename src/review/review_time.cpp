#include "review/review_time.h"

#include <algorithm>
#include <array>

#include "common/text_format.h"

namespace harvold {
namespace {

constexpr ReviewSeconds kMinute = 60;
constexpr ReviewSeconds kHour = 3600;
constexpr ReviewSeconds kDay = 86400;

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

CalendarTime CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    CalendarTime time;
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    time.year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 +
                                 (time.month <= 2 ? 1 : 0));
    return time;
}

ReviewSeconds FloorDiv(ReviewSeconds value, ReviewSeconds step) {
    const ReviewSeconds quotient = value / step;
    return (value % step != 0 && value < 0) ? quotient - 1 : quotient;
}

enum class TickLabel { Seconds, Minutes, Days };

struct TickStep {
    ReviewSeconds seconds;  // 0: calendar months
    int months;
    TickLabel label;
};

constexpr std::array kTickSteps{
    TickStep{1, 0, TickLabel::Seconds},
    TickStep{2, 0, TickLabel::Seconds},
    TickStep{5, 0, TickLabel::Seconds},
    TickStep{10, 0, TickLabel::Seconds},
    TickStep{15, 0, TickLabel::Seconds},
    TickStep{30, 0, TickLabel::Seconds},
    TickStep{kMinute, 0, TickLabel::Minutes},
    TickStep{2 * kMinute, 0, TickLabel::Minutes},
    TickStep{5 * kMinute, 0, TickLabel::Minutes},
    TickStep{10 * kMinute, 0, TickLabel::Minutes},
    TickStep{15 * kMinute, 0, TickLabel::Minutes},
    TickStep{30 * kMinute, 0, TickLabel::Minutes},
    TickStep{kHour, 0, TickLabel::Minutes},
    TickStep{2 * kHour, 0, TickLabel::Minutes},
    TickStep{3 * kHour, 0, TickLabel::Minutes},
    TickStep{6 * kHour, 0, TickLabel::Minutes},
    TickStep{12 * kHour, 0, TickLabel::Minutes},
    TickStep{kDay, 0, TickLabel::Days},
    TickStep{2 * kDay, 0, TickLabel::Days},
    TickStep{7 * kDay, 0, TickLabel::Days},
    TickStep{14 * kDay, 0, TickLabel::Days},
    TickStep{0, 1, TickLabel::Days},
    TickStep{0, 3, TickLabel::Days},
    TickStep{0, 6, TickLabel::Days},
    TickStep{0, 12, TickLabel::Days},
};

// Average length, only to choose a step; the ticks themselves fall on the
// first of real months.
constexpr ReviewSeconds kMonthLength = 30 * kDay;

ReviewSeconds StepLength(const TickStep& step) {
    return step.months > 0 ? step.months * kMonthLength : step.seconds;
}

std::string TickText(ReviewSeconds time, TickLabel label, bool withDate) {
    const CalendarTime at = FromReviewSeconds(time);
    switch (label) {
        case TickLabel::Days:
            return FormatText("%02d/%02d/%d", at.day, at.month, at.year);
        case TickLabel::Seconds:
            return withDate ? FormatText("%02d/%02d %02d:%02d:%02d", at.day, at.month, at.hour,
                                         at.minute, at.second)
                            : FormatText("%02d:%02d:%02d", at.hour, at.minute, at.second);
        case TickLabel::Minutes:
            break;
    }
    return withDate ? FormatText("%02d/%02d %02d:%02d", at.day, at.month, at.hour, at.minute)
                    : FormatText("%02d:%02d", at.hour, at.minute);
}

std::vector<ReviewSeconds> MonthTicks(ReviewSeconds from, ReviewSeconds to, int months) {
    std::vector<ReviewSeconds> times;
    const CalendarTime start = FromReviewSeconds(from);
    int index = start.year * 12 + (start.month - 1);
    index -= index % months;
    for (;; index += months) {
        const ReviewSeconds time = ToReviewSeconds({index / 12, index % 12 + 1, 1, 0, 0, 0});
        if (time > to) {
            break;
        }
        if (time >= from) {
            times.push_back(time);
        }
    }
    return times;
}

}  // namespace

ReviewSeconds ToReviewSeconds(const CalendarTime& time) {
    const unsigned month =
        time.month >= 1 && time.month <= 12 ? static_cast<unsigned>(time.month) : 1;
    const int day = std::max(time.day, 1);
    const std::int64_t days = DaysFromCivil(time.year, month, 1) + (day - 1);
    return days * kDay + time.hour * kHour + time.minute * kMinute + time.second;
}

CalendarTime FromReviewSeconds(ReviewSeconds seconds) {
    const ReviewSeconds days = FloorDiv(seconds, kDay);
    CalendarTime time = CivilFromDays(days);
    const ReviewSeconds inDay = seconds - days * kDay;
    time.hour = static_cast<int>(inDay / kHour);
    time.minute = static_cast<int>(inDay % kHour / kMinute);
    time.second = static_cast<int>(inDay % kMinute);
    return time;
}

std::string FormatFullTime(ReviewSeconds seconds) {
    const CalendarTime at = FromReviewSeconds(seconds);
    return FormatText("%02d/%02d/%d %02d:%02d:%02d", at.day, at.month, at.year, at.hour, at.minute,
                      at.second);
}

std::vector<TimeTick> TimeTicks(ReviewSeconds from, ReviewSeconds to, int width, int minSpacing) {
    std::vector<TimeTick> ticks;
    if (to <= from || width <= 0) {
        return ticks;
    }
    const double pixelsPerSecond = static_cast<double>(width) / static_cast<double>(to - from);
    const auto fits = [&](const TickStep& step) {
        return static_cast<double>(StepLength(step)) * pixelsPerSecond >= minSpacing;
    };
    TickStep yearsStep = kTickSteps.back();
    const TickStep* chosen = nullptr;
    for (const TickStep& step : kTickSteps) {
        if (fits(step)) {
            chosen = &step;
            break;
        }
    }
    // Records whose months run backwards again and again count up many years;
    // decades, centuries and so on keep the labels apart however far.
    while (chosen == nullptr) {
        yearsStep.months *= 10;
        if (fits(yearsStep)) {
            chosen = &yearsStep;
        }
    }
    std::vector<ReviewSeconds> times;
    if (chosen->months > 0) {
        times = MonthTicks(from, to, chosen->months);
    } else {
        for (ReviewSeconds time =
                 FloorDiv(from + chosen->seconds - 1, chosen->seconds) * chosen->seconds;
             time <= to; time += chosen->seconds) {
            times.push_back(time);
        }
    }
    ReviewSeconds previousDay = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        const ReviewSeconds day = FloorDiv(times[i], kDay);
        const bool withDate = i == 0 || day != previousDay;
        previousDay = day;
        ticks.push_back({times[i], TickText(times[i], chosen->label, withDate)});
    }
    return ticks;
}

}  // namespace harvold
