/*
 * Queues what the reader thread receives until a consumer thread takes it, one event at a time.
 * OnChunk appends bytes under a mutex, OnPortLost and OnPortClosing raise flags, and every change
 * wakes waiters on the condition variable. WaitUntil, Poll and DeliverNext hand out events from
 * TakeLocked: queued bytes first, then overrun, loss and closing. The notify callback fires only
 * when the pending set goes from empty to non-empty. OnPortOpened resets everything, and after
 * OnPortClosing chunks are refused until the next open.
 */
#include "serial/chunk_handoff.h"

#include <algorithm>
#include <utility>

namespace harvold {

namespace {

// Taken bytes are cut off the front of the queue once they are this many and
// at least half of it, so that a long run neither grows nor copies much.
constexpr std::size_t kCompactAt = 64 * 1024;
// After a stall the queue gives its memory back once it is empty again.
constexpr std::size_t kKeptCapacity = 1024 * 1024;

}  // namespace

ChunkHandoff::ChunkHandoff(std::function<void()> notify, std::size_t queueLimit)
    : notify_(std::move(notify)), queueLimit_(queueLimit) {}

std::optional<ChunkHandoff::Event> ChunkHandoff::WaitUntil(
    std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return AnyPendingLocked(); };
    // The largest time point means no deadline, so a plain wait is used.
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        changed_.wait(lock, ready);
    } else {
        // A deadline already past, such as Poll's zero time point, checks once and returns at
        // once.
        changed_.wait_until(lock, deadline, ready);
    }
    // After a timeout nothing is pending, so this yields nullopt.
    return TakeLocked();
}

bool ChunkHandoff::ChunkPending() {
    std::lock_guard lock(mutex_);
    return head_ < queue_.size();
}

std::size_t ChunkHandoff::QueuedBytes() {
    std::lock_guard lock(mutex_);
    return queue_.size() - head_;
}

bool ChunkHandoff::DeliverNext(std::chrono::steady_clock::time_point deadline,
                               const Handlers& handlers) {
    const std::optional<Event> event = WaitUntil(deadline);
    if (!event) {
        return false;
    }
    switch (event->kind) {
        case Event::Kind::Chunk:
            handlers.onChunk(event->data);
            break;
        case Event::Kind::Lost:
            handlers.onLost(event->error);
            break;
        case Event::Kind::Overrun:
            handlers.onOverrun();
            break;
        case Event::Kind::Closed:
            // Closed has no handler but still counts as delivered.
            break;
    }
    return true;
}

void ChunkHandoff::OnPortOpened() {
    std::lock_guard lock(mutex_);
    // Clearing closing_ lets OnChunk accept bytes again.
    queue_.clear();
    head_ = 0;
    lostPending_ = false;
    lostError_ = 0;
    overrunPending_ = false;
    closing_ = false;
    closedPending_ = false;
}

bool ChunkHandoff::OnChunk(std::span<const char> chunk) {
    std::unique_lock lock(mutex_);
    if (closing_) {
        return false;
    }
    // This is read before any change, so NotifyIfFirst can tell whether this call made the first
    // event pending.
    const bool wasPending = AnyPendingLocked();
    // The chunk is refused whole, never split. For example, with 100 bytes of room left, a
    // 256-byte chunk is dropped entirely, and false tells the reader to stop.
    if (queue_.size() - head_ + chunk.size() > queueLimit_) {
        // Nothing after this point could be kept in order: the consumer hears
        // of it after the last byte that fitted.
        overrunPending_ = true;
        NotifyIfFirst(lock, wasPending);
        return false;
    }
    queue_.append(chunk.data(), chunk.size());
    NotifyIfFirst(lock, wasPending);
    return true;
}

void ChunkHandoff::OnPortLost(int error) {
    std::unique_lock lock(mutex_);
    const bool wasPending = AnyPendingLocked();
    lostPending_ = true;
    lostError_ = error;
    NotifyIfFirst(lock, wasPending);
}

void ChunkHandoff::OnPortClosing() {
    std::lock_guard lock(mutex_);
    closing_ = true;
    closedPending_ = true;
    // Unread bytes and any pending loss or overrun are dropped, leaving only Closed to report.
    queue_.clear();
    head_ = 0;
    lostPending_ = false;
    overrunPending_ = false;
    changed_.notify_all();
}

bool ChunkHandoff::AnyPendingLocked() const {
    return head_ < queue_.size() || lostPending_ || overrunPending_ || closedPending_;
}

std::optional<ChunkHandoff::Event> ChunkHandoff::TakeLocked() {
    if (head_ < queue_.size()) {
        // One event carries at most taken_.size() bytes, so a longer backlog comes out as several
        // Chunk events.
        const std::size_t size = std::min(taken_.size(), queue_.size() - head_);
        std::copy_n(queue_.begin() + static_cast<std::ptrdiff_t>(head_), size, taken_.begin());
        head_ += size;
        if (head_ == queue_.size()) {
            queue_.clear();
            head_ = 0;
            // Capacity is kept up to 1 MiB; only a larger buffer left over from a stall is
            // released.
            if (queue_.capacity() > kKeptCapacity) {
                queue_.shrink_to_fit();
            }
        } else if (head_ >= kCompactAt && head_ * 2 >= queue_.size()) {
            queue_.erase(0, head_);
            head_ = 0;
        }
        return Event{Event::Kind::Chunk, std::string_view(taken_.data(), size), 0};
    }
    // The reader reports a loss or an overrun only after its last chunk.
    if (overrunPending_) {
        overrunPending_ = false;
        return Event{Event::Kind::Overrun, {}, 0};
    }
    if (lostPending_) {
        lostPending_ = false;
        return Event{Event::Kind::Lost, {}, lostError_};
    }
    if (closedPending_) {
        closedPending_ = false;
        return Event{Event::Kind::Closed, {}, 0};
    }
    return std::nullopt;
}

void ChunkHandoff::NotifyIfFirst(std::unique_lock<std::mutex>& lock, bool wasPending) {
    changed_.notify_all();
    if (wasPending || !notify_) {
        return;
    }
    // The callback runs without the mutex held, so it may call back into this object without
    // deadlock.
    lock.unlock();
    notify_();
}

}  // namespace harvold
