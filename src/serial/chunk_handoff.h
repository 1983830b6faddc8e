#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

#include "serial/serial_port.h"

namespace harvold {

// A sink that parks each chunk until the consuming thread takes it: the
// command-line loop blocks in Wait, a window posts itself an event from the
// notifier and calls Poll on its own thread. Close cancels a pending hand-off,
// so a consumer that is itself closing the port never deadlocks.
class ChunkHandoff final : public SerialSink {
  public:
    struct Event {
        enum class Kind { Chunk, Lost, Closed };
        Kind kind = Kind::Chunk;
        // Kind::Chunk: valid until Done, the next Wait or Poll, or the next Open.
        std::string_view data;
        int error = 0;  // Kind::Lost: the errno of OnPortLost
    };

    // notify runs on the reader thread whenever an event becomes pending; it
    // must not block (post a message, write an eventfd).
    explicit ChunkHandoff(std::function<void()> notify = {});

    // Blocks until an event is pending or the deadline passes (nullopt). A
    // chunk taken earlier and not yet marked Done is released first. Closed is
    // reported once per Close, after which Wait returns nullopt at its deadline.
    std::optional<Event> WaitUntil(std::chrono::steady_clock::time_point deadline);
    std::optional<Event> Poll() { return WaitUntil(std::chrono::steady_clock::time_point{}); }
    // The taken chunk has been handled: the reader may read the next one.
    void Done();
    // A chunk was handed over and not yet taken: the reader waits for it.
    bool ChunkPending();
    // The one way consumers take events: waits for the next one until the deadline and
    // hands it on, a chunk to onChunk and then Done, a loss (which comes only after the
    // last chunk) to onLost with its errno. False when nothing came.
    bool DeliverNext(std::chrono::steady_clock::time_point deadline,
                     const std::function<void(std::string_view)>& onChunk,
                     const std::function<void(int error)>& onLost);

    void OnPortOpened() override;
    void OnChunk(std::span<const char> chunk) override;
    void OnPortLost(int error) override;
    void OnPortClosing() override;

  private:
    std::optional<Event> TakeLocked();
    void ReleaseLocked();

    std::function<void()> notify_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<char, CSerialPort::kChunkSize> chunk_{};
    std::size_t chunkSize_ = 0;
    bool chunkPending_ = false;  // delivered, not yet taken
    bool chunkTaken_ = false;    // taken, not yet Done
    bool lostPending_ = false;
    int lostError_ = 0;
    bool closing_ = false;
    bool closedPending_ = false;
};

}  // namespace harvold
