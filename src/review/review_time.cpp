/*
 * Converts between calendar fields and ReviewSeconds with plain day-count arithmetic and no time
 * zone, formats times, and picks the time-axis ticks. ToReviewSeconds and DayStartMemo both build
 * a stamp from DayStart plus InDay, so they give equal results for equal fields. FromReviewSeconds
 * floors to a whole second and splits that into a civil date and a time of day. TimeTicks tries
 * kTickSteps from the shortest step up and keeps the first one whose labels fit without
 * overlapping. When none fits, it tries ever longer multiples of years.
 */
#include "review/review_time.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/text_format.h"

namespace harvold {
namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Counting the year from March puts the leap day at the end of the year. Traced for
    // 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and
    // 4*146097+135080-719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Floor division into 400-year eras of 146097 days, so that years before 0 still land in the
    // right era.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // Month index 0 is March, and each five months take 153 days. For January the index is 10, and
    // (153*10+2)/5 = 306 days after 1 March.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

CalendarTime CivilFromDays(std::int64_t days) {
    // Moves the origin to 0000-03-01, the start of an era, so the era arithmetic matches
    // DaysFromCivil.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Removes the leap days inside the era (every 4 years, except centuries, except the 400th
    // year) before dividing by 365.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    CalendarTime time;
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // The year was counted from March, so January and February belong to the next calendar year.
    time.year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 +
                                 (time.month <= 2 ? 1 : 0));
    return time;
}

// Integer division truncates toward zero, but a time before 1970 must fall on the day before.
// FloorDiv(-1, 86400) gives -1, where -1/86400 gives 0.
std::int64_t FloorDiv(std::int64_t value, std::int64_t step) {
    const std::int64_t quotient = value / step;
    return (value % step != 0 && value < 0) ? quotient - 1 : quotient;
}

std::int64_t WholeSeconds(ReviewSeconds seconds) {
    // Uses floor rather than a cast, so -0.5 becomes -1 and a stamp spread below a whole second
    // stays on that second's day.
    return static_cast<std::int64_t>(std::floor(seconds));
}

enum class TickLabel { Seconds, Minutes, Days };

struct TickStep {
    std::int64_t seconds;  // 0: calendar months
    int months;
    TickLabel label;
};

// Ordered by growing length. TimeTicks takes the first step that fits, so reordering would change
// which step wins.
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
    TickStep{0, 24, TickLabel::Days},
    TickStep{0, 60, TickLabel::Days},
};

// Average length, only to choose a step; the ticks themselves fall on the
// first of real months.
constexpr std::int64_t kMonthLength = 30 * kDay;

// A month step is measured as 30 days each, so a 3-month step counts as 90 days when checking
// whether labels fit.
std::int64_t StepLength(const TickStep& step) {
    return step.months > 0 ? step.months * kMonthLength : step.seconds;
}

// Steps of a day or more show the full date alone. Second and minute steps show the time of day,
// prefixed with day and month when withDate is set. Minutes falls through to the return below the
// switch.
std::string TickText(std::int64_t time, TickLabel label, bool withDate) {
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

// Months are indexed from year 0, and the start is rounded down to a multiple of `months` so the
// ticks line up across years. For May 2023 with months 3: index 24280 becomes 24279, which is 1
// April 2023.
std::vector<std::int64_t> MonthTicks(std::int64_t from, std::int64_t to, int months) {
    std::vector<std::int64_t> times;
    const CalendarTime start = FromReviewSeconds(from);
    int index = start.year * 12 + (start.month - 1);
    index -= index % months;
    for (;; index += months) {
        const auto time =
            static_cast<std::int64_t>(ToReviewSeconds({index / 12, index % 12 + 1, 1, 0, 0, 0}));
        // The month-start before `from` is generated but not kept; the loop stops at the first
        // month start beyond `to`.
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

namespace {

// The first second of the time's day, with ToReviewSeconds' fallbacks.
std::int64_t DayStart(const CalendarTime& time) {
    // A month outside 1..12 becomes January and a day below 1 becomes 1. A day past the month's
    // end is added as an offset, so day 32 of January gives 1 February.
    const unsigned month =
        time.month >= 1 && time.month <= 12 ? static_cast<unsigned>(time.month) : 1;
    const int day = std::max(time.day, 1);
    return (DaysFromCivil(time.year, month, 1) + (day - 1)) * kDay;
}

std::int64_t InDay(const CalendarTime& time) {
    // Not bounded to one day, so hour 24 or minute 60 carries into the next day or hour.
    return time.hour * kHour + time.minute * kMinute + time.second;
}

}  // namespace

ReviewSeconds ToReviewSeconds(const CalendarTime& time) {
    return static_cast<ReviewSeconds>(DayStart(time) + InDay(time));
}

// The day start is recomputed only when the raw year, month or day changes. Records of one day
// then cost one addition each, and out-of-range fields still match themselves.
ReviewSeconds DayStartMemo::Stamp(const CalendarTime& time) {
    if (!known_ || time.day != day_ || time.month != month_ || time.year != year_) {
        dayStart_ = DayStart(time);
        year_ = time.year;
        month_ = time.month;
        day_ = time.day;
        known_ = true;
    }
    return static_cast<ReviewSeconds>(dayStart_ + InDay(time));
}

CalendarTime FromReviewSeconds(ReviewSeconds seconds) {
    // inDay always lies in 0..86399 because days is floored. For -1 this gives 1969-12-31
    // 23:59:59.
    const std::int64_t whole = WholeSeconds(seconds);
    const std::int64_t days = FloorDiv(whole, kDay);
    CalendarTime time = CivilFromDays(days);
    const std::int64_t inDay = whole - days * kDay;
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

std::vector<TimeTick> TimeTicks(ReviewSeconds from, ReviewSeconds to, int width,
                                const LabelWidth& labelWidth, int gap) {
    std::vector<TimeTick> ticks;
    // An empty or reversed range, or a chart with no width, gets no ticks.
    if (to <= from || width <= 0) {
        return ticks;
    }
    const double pixelsPerSecond = static_cast<double>(width) / (to - from);
    // Only whole seconds inside [from, to] can carry a tick.
    const std::int64_t first = static_cast<std::int64_t>(std::ceil(from));
    const std::int64_t last = WholeSeconds(to);
    const auto xOf = [&](std::int64_t time) {
        return (static_cast<double>(time) - from) * pixelsPerSecond;
    };
    // The labels of each kind are this wide at least (digits are of one
    // width); steps too short for them are passed over without making their
    // many ticks.
    const std::array<int, 3> narrowest{labelWidth("00:00:00"), labelWidth("00:00"),
                                       labelWidth(TickText(first, TickLabel::Days, false))};
    // Shared by the fixed steps and the year fallback. Each call clears the previous attempt's
    // ticks, so `ticks` holds the result only after a call returns true.
    const auto tryStep = [&](const TickStep& step) {
        ticks.clear();
        const double length = static_cast<double>(StepLength(step)) * pixelsPerSecond;
        // The narrowest array is indexed by TickLabel, whose order is Seconds, Minutes, Days.
        if (length < narrowest[static_cast<std::size_t>(step.label)] + gap) {
            return false;
        }
        std::vector<std::int64_t> times;
        if (step.months > 0) {
            times = MonthTicks(first, last, step.months);
        } else {
            // Rounds `first` up to a multiple of the step counted from 1970. With first 61 and a
            // 15 s step, FloorDiv(75, 15)*15 gives 75. Week steps therefore start on multiples of
            // seven days from 1970-01-01.
            for (std::int64_t time =
                     FloorDiv(first + step.seconds - 1, step.seconds) * step.seconds;
                 time <= last; time += step.seconds) {
                times.push_back(time);
            }
        }
        std::int64_t previousDay = 0;
        double previousRight = 0.0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const std::int64_t day = FloorDiv(times[i], kDay);
            // The first tick, and any tick on a new day, shows the date. The rest show only the
            // time.
            const bool withDate = i == 0 || day != previousDay;
            previousDay = day;
            std::string label = TickText(times[i], step.label, withDate);
            // Labels are centred on their ticks.
            const double half = labelWidth(label) / 2.0;
            const double x = xOf(times[i]);
            // A single overlap rejects the whole step, and the next longer step is tried.
            if (i > 0 && x - half < previousRight + gap) {
                ticks.clear();
                return false;
            }
            previousRight = x + half;
            ticks.push_back({static_cast<ReviewSeconds>(times[i]), std::move(label)});
        }
        return true;
    };
    for (const TickStep& step : kTickSteps) {
        if (tryStep(step)) {
            return ticks;
        }
    }
    // Records whose months run backwards again and again count up many years;
    // decades, centuries and so on keep the labels apart however far.
    for (TickStep years{0, 12, TickLabel::Days};;) {
        // The first attempt here is 120 months, then 1200 and so on. The loop returns only when a
        // step fits.
        years.months *= 10;
        if (tryStep(years)) {
            return ticks;
        }
    }
}

}  // namespace harvold
