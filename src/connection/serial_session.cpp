#include "connection/serial_session.h"

#include <chrono>
#include <utility>

namespace harvold {

SerialSession::SerialSession(std::function<void()> notify, std::string iniPath)
    : handoff_(std::move(notify)), port_(handoff_), link_(port_, std::move(iniPath)) {}

SerialSession::~SerialSession() {
    port_.Close();
}

void SerialSession::Pump(const std::function<void()>& afterEach) {
    if (pumping_ || engine_ == nullptr) {
        return;
    }
    pumping_ = true;
    const auto now = std::chrono::steady_clock::time_point{};
    const ChunkHandoff::Handlers handlers{
        [this](std::string_view data) { engine_->OnDataArrived(data); },
        [this](int) { engine_->OnPortLost(); }, [this] { engine_->OnReceiveOverrun(); }};
    while (handoff_.DeliverNext(now, handlers)) {
        if (afterEach) {
            afterEach();
        }
    }
    pumping_ = false;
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
