#include "serial/chunk_handoff.h"

#include <algorithm>
#include <utility>

namespace harvold {

ChunkHandoff::ChunkHandoff(std::function<void()> notify) : notify_(std::move(notify)) {}

std::optional<ChunkHandoff::Event> ChunkHandoff::WaitUntil(
    std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    ReleaseLocked();
    const auto ready = [&] { return chunkPending_ || lostPending_ || closedPending_; };
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        changed_.wait(lock, ready);
    } else {
        changed_.wait_until(lock, deadline, ready);
    }
    return TakeLocked();
}

void ChunkHandoff::Done() {
    std::lock_guard lock(mutex_);
    ReleaseLocked();
}

bool ChunkHandoff::ChunkPending() {
    std::lock_guard lock(mutex_);
    return chunkPending_;
}

bool ChunkHandoff::DeliverNext(std::chrono::steady_clock::time_point deadline,
                               const std::function<void(std::string_view)>& onChunk,
                               const std::function<void(int error)>& onLost) {
    const std::optional<Event> event = WaitUntil(deadline);
    if (!event) {
        return false;
    }
    switch (event->kind) {
        case Event::Kind::Chunk:
            onChunk(event->data);
            Done();
            break;
        case Event::Kind::Lost:
            onLost(event->error);
            break;
        case Event::Kind::Closed:
            break;
    }
    return true;
}

void ChunkHandoff::OnPortOpened() {
    std::lock_guard lock(mutex_);
    chunkSize_ = 0;
    chunkPending_ = false;
    chunkTaken_ = false;
    lostPending_ = false;
    lostError_ = 0;
    closing_ = false;
    closedPending_ = false;
}

void ChunkHandoff::OnChunk(std::span<const char> chunk) {
    std::unique_lock lock(mutex_);
    if (closing_) {
        return;
    }
    chunkSize_ = std::min(chunk.size(), chunk_.size());
    std::copy_n(chunk.begin(), chunkSize_, chunk_.begin());
    chunkPending_ = true;
    changed_.notify_all();
    if (notify_) {
        lock.unlock();
        notify_();
        lock.lock();
    }
    changed_.wait(lock, [&] { return closing_ || (!chunkPending_ && !chunkTaken_); });
}

void ChunkHandoff::OnPortLost(int error) {
    {
        std::lock_guard lock(mutex_);
        lostPending_ = true;
        lostError_ = error;
        changed_.notify_all();
    }
    if (notify_) {
        notify_();
    }
}

void ChunkHandoff::OnPortClosing() {
    std::lock_guard lock(mutex_);
    closing_ = true;
    closedPending_ = true;
    chunkPending_ = false;
    changed_.notify_all();
}

std::optional<ChunkHandoff::Event> ChunkHandoff::TakeLocked() {
    if (chunkPending_) {
        chunkPending_ = false;
        chunkTaken_ = true;
        return Event{Event::Kind::Chunk, std::string_view(chunk_.data(), chunkSize_), 0};
    }
    // The reader reports a loss only after its last chunk was handled.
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

void ChunkHandoff::ReleaseLocked() {
    if (chunkTaken_) {
        chunkTaken_ = false;
        changed_.notify_all();
    }
}

}  // namespace harvold
