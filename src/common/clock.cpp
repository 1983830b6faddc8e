/*
 * Converts between broken-down local time and OLE dates by way of a day count from 1970-01-01.
 * ToOleDate counts the date's days, moves them to the 1899 epoch and adds the time of day as a
 * fraction of a day. FromOleDate rounds to whole milliseconds, splits the days from the time of
 * day and turns the day count back into a date. SystemClock reads the system clock and breaks it
 * into local fields.
 */
#include "common/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace harvold {
namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years start in March here, so February's leap day falls at the end of the year. For
    // 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 =
    // 0.
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil: an era of 146097 days is 400 years, and the March-based year moves
// back to January's year for January and February.
void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

// 30 December 1899 counted from 1970-01-01.
constexpr long long kOleEpochDays = -25569;

}  // namespace

double ToOleDate(const LocalDateTime& t) {
    const long long days =
        DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) -
        kOleEpochDays;
    const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
    // 1899-12-30 12:00 gives 0 days plus 43200 / 86400, which is 0.5.
    return static_cast<double>(days) + seconds / kSecondsPerDay;
}

LocalDateTime FromOleDate(double oleDate) {
    if (!std::isfinite(oleDate)) {
        return LocalDateTime{};
    }
    // Work in whole milliseconds so that 23:59:59.9996 rolls into the next day.
    const long long totalMs = std::llround(oleDate * kSecondsPerDay * 1000.0);
    // Division truncates toward zero, so negative dates need the correction below. −0.25 is
    // −21600000 ms, which gives day 0 and −21600000 ms; the correction makes that day −1 at 18:00,
    // 29 December 1899.
    long long days = totalMs / 86400000;
    long long msOfDay = totalMs % 86400000;
    if (msOfDay < 0) {
        msOfDay += 86400000;
        --days;
    }
    LocalDateTime t;
    CivilFromDays(days + kOleEpochDays, t.year, t.month, t.day);
    t.hour = static_cast<int>(msOfDay / 3600000);
    t.minute = static_cast<int>(msOfDay / 60000 % 60);
    t.second = static_cast<int>(msOfDay / 1000 % 60);
    t.millisecond = static_cast<int>(msOfDay % 1000);
    return t;
}

LocalDateTime SystemClock::Now() const {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    LocalDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    // Before the epoch the remainder would be negative; it is held at zero.
    t.millisecond = static_cast<int>(ms.count() < 0 ? 0 : ms.count());
    return t;
}

}  // namespace harvold
