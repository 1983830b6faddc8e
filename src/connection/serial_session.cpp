#include "connection/serial_session.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>

namespace harvold {

SerialSession::SerialSession(std::function<void()> notify, std::string iniPath)
    : notify_(notify),
      handoff_(std::move(notify)),
      port_(handoff_),
      link_(port_, std::move(iniPath)) {}

SerialSession::~SerialSession() {
    port_.Close();
}

void SerialSession::Pump(const std::function<void()>& afterEach) {
    if (pumping_ || engine_ == nullptr) {
        return;
    }
    pumping_ = true;
    // One pass takes what was queued when it began, so that a line faster
    // than the engine never keeps the host from its signals and timers; what
    // came meanwhile wakes the host again.
    std::size_t budget = handoff_.QueuedBytes();
    const auto now = std::chrono::steady_clock::time_point{};
    const ChunkHandoff::Handlers handlers{[this, &budget](std::string_view data) {
                                              budget -= std::min(budget, data.size());
                                              engine_->OnDataArrived(data);
                                          },
                                          [this](int) { engine_->OnPortLost(); },
                                          [this] { engine_->OnReceiveOverrun(); }};
    bool more = true;
    while (budget > 0 && (more = handoff_.DeliverNext(now, handlers))) {
        if (afterEach) {
            afterEach();
        }
    }
    // The loss or overrun that follows the last chunk, when the pass took it.
    while (more && !handoff_.ChunkPending() && handoff_.DeliverNext(now, handlers)) {
        if (afterEach) {
            afterEach();
        }
    }
    pumping_ = false;
    if (handoff_.ChunkPending() && notify_) {
        notify_();
    }
}

void SerialSession::PumpDeviceWatch(const std::function<void()>& afterEach) {
    if (engine_ == nullptr || !link_.TakeWatchEvents()) {
        return;
    }
    engine_->OnDeviceChanged();
    if (afterEach) {
        afterEach();
    }
}

}  // namespace harvold
