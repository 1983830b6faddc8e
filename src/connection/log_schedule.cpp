#include "connection/log_schedule.h"

#include "common/clock.h"

namespace harvold {
namespace {

// The clock has millisecond resolution while due times are sums of OLE dates;
// a record that arrives at its due time must not miss it by a rounding error.
constexpr double kDueTolerance = 1e-9;

}  // namespace

void LogSchedule::Start(const LogSchedulePlan& plan, double now) {
    plan_ = plan;
    nextDue_ = plan.automatic ? now + plan.interval / kSecondsPerDay : 0;
    blockIndex_ = 0;
    armed_ = false;
}

void LogSchedule::DelayForStatusLine(double seconds) {
    if (plan_.automatic) {
        nextDue_ += seconds / kSecondsPerDay;
    }
}

bool LogSchedule::TakeRecord(double now) {
    if (plan_.automatic && nextDue_ <= now + kDueTolerance) {
        int step = plan_.interval;
        if (plan_.recordingBlocks) {
            ++blockIndex_;
            if (blockIndex_ < plan_.recordsPerBlock) {
                step = plan_.frequency;
            } else {
                blockIndex_ = 0;
            }
        }
        nextDue_ = now + step / kSecondsPerDay;
        return true;
    }
    if (armed_) {
        armed_ = false;
        return true;
    }
    return false;
}

}  // namespace harvold
