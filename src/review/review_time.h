#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Record times on the review's time axis. The records carry the instrument's
// local clock without a time zone, so times are counted as plain calendar
// seconds: no daylight-saving step can fold two records onto one instant.

namespace harvold {

// Seconds since 1 January 1970 00:00 on the instrument's calendar. Records
// that share one stamp are spread over it, so a time may fall between whole
// seconds; stamps, ticks and the calendar functions use whole seconds.
using ReviewSeconds = double;

struct CalendarTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const CalendarTime&) const = default;
};

// Out-of-range fields carry over (hour 24 is the next day's midnight); a month
// outside 1..12 or a day 0 is taken as 1, since a record without a real date
// must still land somewhere on the axis.
ReviewSeconds ToReviewSeconds(const CalendarTime& time);
// ToReviewSeconds for one record after another: the start of a day is worked
// out once for the records of that day.
class DayStartMemo {
  public:
    ReviewSeconds Stamp(const CalendarTime& time);

  private:
    int year_ = 0;
    int month_ = 0;
    int day_ = 0;
    bool known_ = false;
    std::int64_t dayStart_ = 0;
};

// A fraction of a second is dropped.
CalendarTime FromReviewSeconds(ReviewSeconds seconds);

// "DD/MM/YYYY HH:MM:SS", to the whole second.
std::string FormatFullTime(ReviewSeconds seconds);

struct TimeTick {
    ReviewSeconds time = 0;
    std::string label;
};

// The width in pixels a label takes when drawn.
using LabelWidth = std::function<int(const std::string&)>;

// Ticks at round times within [from, to], at the smallest step (1 s up to
// whole months) whose labels, centred on their ticks across `width` pixels,
// keep at least `gap` pixels between neighbours. Labels show the time of day
// to the second or the minute as the step needs, with the date where the day
// changes; steps of a day or more show the date alone.
std::vector<TimeTick> TimeTicks(ReviewSeconds from, ReviewSeconds to, int width,
                                const LabelWidth& labelWidth, int gap);

}  // namespace harvold
