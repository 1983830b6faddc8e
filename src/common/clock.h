#pragma once

// Wall-clock time as the program uses it: local broken-down time for the
// stamps written into files, and the OLE date (days since 30 December 1899,
// the fraction being the time of day) for the auto-logging schedule.
// Nothing in the core reads the system clock directly; it is handed a Clock.

namespace harvold {

struct LocalDateTime {
    int year = 1899;
    int month = 12;  // 1..12
    int day = 30;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool operator==(const LocalDateTime&) const = default;
};

inline constexpr double kSecondsPerDay = 86400.0;

// Days since 30 December 1899 00:00 for the given local time.
double ToOleDate(const LocalDateTime& time);
// The local time of an OLE date, rounded to the nearest millisecond.
LocalDateTime FromOleDate(double oleDate);

class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalDateTime Now() const = 0;
    double NowOleDate() const { return ToOleDate(Now()); }
};

// The computer's local clock.
class SystemClock final : public Clock {
  public:
    LocalDateTime Now() const override;
};

// A clock that only moves when told to; for tests and the simulator.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(const LocalDateTime& start) : now_(ToOleDate(start)) {}
    LocalDateTime Now() const override { return FromOleDate(now_); }
    void Set(const LocalDateTime& time) { now_ = ToOleDate(time); }
    void AdvanceSeconds(double seconds) { now_ += seconds / kSecondsPerDay; }

  private:
    double now_;
};

}  // namespace harvold
