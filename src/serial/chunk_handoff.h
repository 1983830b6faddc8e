#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "serial/serial_port.h"

namespace harvold {

// A sink that queues what the reader reads until the consuming thread takes
// it: the command-line loop blocks in Wait, a window posts itself an event from
// the notifier and calls Poll on its own thread. The reader never waits for the
// consumer, so a consumer that is busy for a while (a blocked terminal, a long
// export on the window's thread) loses nothing: the port is drained all the
// while. Close discards what was not taken yet.
class ChunkHandoff final : public SerialSink {
  public:
    // Bytes received and not yet taken beyond which the connection ends: at
    // the fastest line (about 960 bytes/s) almost five hours of data.
    static constexpr std::size_t kDefaultQueueLimit = std::size_t{16} << 20;

    struct Event {
        // Overrun: the queue reached its limit; the reader has stopped and the
        // bytes after the last chunk were not kept.
        enum class Kind { Chunk, Lost, Overrun, Closed };
        Kind kind = Kind::Chunk;
        // Kind::Chunk: at most SerialPort::kChunkSize bytes, in the order
        // received; valid until the next Wait or Poll.
        std::string_view data;
        int error = 0;  // Kind::Lost: the errno of OnPortLost
    };

    // notify runs on the reader thread whenever events become pending after
    // none were; it must not block (post a message, write an eventfd).
    explicit ChunkHandoff(std::function<void()> notify = {},
                          std::size_t queueLimit = kDefaultQueueLimit);

    // Blocks until an event is pending or the deadline passes (nullopt).
    // Closed is reported once per Close, after which Wait returns nullopt at
    // its deadline. A loss or an overrun comes after the last chunk.
    std::optional<Event> WaitUntil(std::chrono::steady_clock::time_point deadline);
    std::optional<Event> Poll() { return WaitUntil(std::chrono::steady_clock::time_point{}); }
    // Received bytes wait to be taken.
    bool ChunkPending();
    // Bytes received and not yet taken.
    std::size_t QueuedBytes();

    struct Handlers {
        std::function<void(std::string_view)> onChunk;
        std::function<void(int error)> onLost;
        std::function<void()> onOverrun;
    };
    // The one way consumers take events: waits for the next one until the
    // deadline and hands it to its handler. False when
    // nothing came.
    bool DeliverNext(std::chrono::steady_clock::time_point deadline, const Handlers& handlers);

    void OnPortOpened() override;
    bool OnChunk(std::span<const char> chunk) override;
    void OnPortLost(int error) override;
    void OnPortClosing() override;

  private:
    bool AnyPendingLocked() const;
    std::optional<Event> TakeLocked();
    // Calls notify when the reader made the first event pending.
    void NotifyIfFirst(std::unique_lock<std::mutex>& lock, bool wasPending);

    std::function<void()> notify_;
    const std::size_t queueLimit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Received bytes; those before head_ were taken already.
    std::string queue_;
    std::size_t head_ = 0;
    // The chunk last taken: a copy, so that the reader may append meanwhile.
    std::array<char, SerialPort::kChunkSize> taken_{};
    bool lostPending_ = false;
    int lostError_ = 0;
    bool overrunPending_ = false;
    bool closing_ = false;
    bool closedPending_ = false;
};

}  // namespace harvold
