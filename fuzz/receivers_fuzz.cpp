// Files go to a tmpfs when there is one: every run syncs them at close.
//
// Arbitrary chunk sequences through every receiver, by way of the connection
// engine. The first byte picks the instrument and direction, the second the
// logging option, raw copy, decimal character and whether posted messages are
// delivered between chunks; then each chunk is a length byte (1..80) and its
// bytes, with the clock moving a few seconds before each. Pause, Record and
// Stop are pressed when a chunk's length byte says so.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "connection/connection.h"
#include "connection/connection_host.h"

namespace {

using namespace harvold;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const std::string& Directory() {
    static const std::string dir = [] {
        std::string pattern =
            (std::filesystem::path(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") /
             "harvold-fuzz-XXXXXX")
                .string();
        Require(::mkdtemp(pattern.data()) != nullptr);
        return pattern;
    }();
    return dir;
}

// Shows nothing: every event keeps its empty default.
class FuzzHost final : public ConnectionEvents, public ConnectionQuestions, public EngineServices {
  public:
    LoggingOption option = LoggingOption::ViewOnly;
    std::deque<PostedMessage> posted;

    bool Confirm(const Confirmation&) override { return true; }
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override {
        return Directory() + "/run." + request.defaultExtension;
    }
    std::optional<LoggingOption> ChooseLoggingOption() override { return option; }
    void StartTimer(int, std::chrono::milliseconds) override {}
    void KillTimer(int) override {}
    void Post(const PostedMessage& message) override { posted.push_back(message); }

    void DeliverAll(Connection& engine) {
        while (!posted.empty()) {
            const PostedMessage message = posted.front();
            posted.pop_front();
            engine.Deliver(message);
        }
    }
};

class FuzzLink final : public SerialLink {
  public:
    bool open = false;
    PortOpenResult Open() override {
        if (open) {
            return {PortOpenResult::Status::AlreadyOpen};
        }
        open = true;
        return {PortOpenResult::Status::Opened};
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    void SetLineSpeed(InstrumentType) override { open = false; }
    void SetPortNumber(int) override {}
    std::string DevicePath() const override { return "/dev/null"; }
    std::optional<int> CheckDevice() override { return std::nullopt; }
    // The input never loses the device.
    bool WatchDevice() override { return false; }
    void StopWatching() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const auto instrument = static_cast<InstrumentType>(data[0] % (kInstrumentCount + 1));
    const bool log = (data[0] / (kInstrumentCount + 1)) % 2 == 1;
    const uint8_t flags = data[1];
    data += 2;
    size -= 2;

    FuzzHost host;
    FuzzLink link;
    FakeClock clock(LocalDateTime{2026, 12, 5, 14, 30, 0, 0});
    Connection engine(host, host, host, link, clock, "");
    PreferenceSettings settings;
    settings.instrument = instrument;
    settings.saveOrgFile = flags & 4 ? 1 : 0;
    settings.SetDecimalSepIndex(flags & 8 ? 1 : 0);
    settings.interval = 2;
    settings.frequency = 2;
    settings.recordingBlocks = flags & 16 ? 1 : 0;
    settings.recordsPerBlock = 2;
    engine.ApplySettings(settings);
    host.option = static_cast<LoggingOption>(flags & 3);
    if (log) {
        engine.StartLog();
    } else {
        engine.StartTransfer();
    }
    const bool deliverBetween = (flags & 32) != 0;

    while (size > 0 && engine.ConnectionRunning()) {
        const uint8_t header = data[0];
        const size_t length = std::min<size_t>(header % 80 + 1, size - 1);
        switch (header / 80) {
            case 1:
                engine.TogglePause();
                break;
            case 2:
                engine.RequestRecord();
                engine.InsertComment("fuzz\r\n");
                break;
            default:
                break;
        }
        clock.AdvanceSeconds(header % 7);
        engine.OnDataArrived(std::string_view(reinterpret_cast<const char*>(data + 1), length));
        // Until an end is requested, a receiver keeps no more than an
        // incomplete line and the chunk that brought it (the LUN-3 sets no
        // limit); a buffer that failed its check waits, unchanged, for the end.
        Require(!host.posted.empty() || engine.State().receiveBuffer.size() <= 80 + 80 ||
                (instrument == kLun3 && log));
        if (deliverBetween) {
            host.DeliverAll(engine);
        }
        data += 1 + length;
        size -= 1 + length;
    }
    if (engine.ConnectionRunning()) {
        engine.StopConnection(engine.State().mode);
    }
    host.DeliverAll(engine);
    Require(!engine.ConnectionRunning());
    Require(!link.IsOpen());
    return 0;
}
