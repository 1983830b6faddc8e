#pragma once

// Which received records a log stores. Auto logging stores the first record
// due by its schedule: one every `interval` seconds, or with recording blocks,
// `recordsPerBlock` records `frequency` seconds apart and then one interval's
// pause. Record pressed stores the next record, whatever the schedule says,
// and leaves the schedule alone. Times are OLE dates from the clock.

namespace harvold {

struct LogSchedulePlan {
    bool automatic = false;
    int interval = 0;   // seconds
    int frequency = 0;  // seconds between the records of a block
    bool recordingBlocks = false;
    int recordsPerBlock = 0;
};

class LogSchedule {
  public:
    // Starts a log at `now`; an automatic one stores its first record one
    // interval later.
    void Start(const LogSchedulePlan& plan, double now);
    // Record was pressed: the next record is stored.
    void Arm() { armed_ = true; }
    // A status line came between records: an automatic schedule's next record
    // is due `seconds` later, so it does not store the record the status displaced.
    void DelayForStatusLine(double seconds);
    // A record arrived at `now`: true when it is to be stored.
    bool TakeRecord(double now);

    // The record's place in its block (0 outside blocks), for the counter.
    int BlockIndex() const { return blockIndex_; }
    double NextDue() const { return nextDue_; }

  private:
    LogSchedulePlan plan_;
    double nextDue_ = 0;
    int blockIndex_ = 0;
    bool armed_ = false;
};

}  // namespace harvold
