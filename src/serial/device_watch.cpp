#include "serial/device_watch.h"

#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>

namespace harvold {
namespace {

// A name appearing (created, or renamed into place as udev does with its
// links), a node's permissions being set, and the folder itself going away.
constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool AddToEpoll(int epoll, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

// Reads until the descriptor has nothing more; true when anything was read.
bool Drain(int fd) {
    std::array<char, 8> buffer{};
    bool any = false;
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count > 0) {
            any = true;
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        return any;
    }
}

}  // namespace

DeviceWatch::DeviceWatch() : events_(epoll_create1(EPOLL_CLOEXEC)) {}

int DeviceWatch::Start(const std::string& devicePath) {
    Stop();
    if (!events_.Valid()) {
        return EMFILE;
    }
    FileDescriptor inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    FileDescriptor timer(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!inotify.Valid() || !timer.Valid()) {
        return errno;
    }
    itimerspec period{};
    period.it_value.tv_sec = kRetryPeriod.count();
    period.it_interval = period.it_value;
    if (timerfd_settime(timer.Get(), 0, &period, nullptr) != 0 ||
        !AddToEpoll(events_.Get(), inotify.Get()) || !AddToEpoll(events_.Get(), timer.Get())) {
        return errno;
    }
    inotify_ = std::move(inotify);
    timer_ = std::move(timer);
    devicePath_ = devicePath;
    WatchNearestFolder();
    return 0;
}

void DeviceWatch::Stop() {
    // Closing a descriptor takes it out of the epoll set.
    inotify_.Reset();
    timer_.Reset();
    watchId_ = -1;
    watchedFolder_.clear();
}

bool DeviceWatch::TakeEvents() {
    if (!Watching()) {
        return false;
    }
    const bool timed = Drain(timer_.Get());
    bool changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t length = ::read(inotify_.Get(), buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length <= 0) {
            break;
        }
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // The kernel dropped the watch (its folder went away).
            if (event->wd == watchId_ && (event->mask & IN_IGNORED) != 0) {
                watchId_ = -1;
            }
            changed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (changed) {
        WatchNearestFolder();
    }
    return timed || changed;
}

void DeviceWatch::WatchNearestFolder() {
    std::filesystem::path folder = std::filesystem::path(devicePath_).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code error;
    while (!std::filesystem::is_directory(folder, error) && folder != folder.parent_path()) {
        folder = folder.parent_path();
    }
    // Replacing a live watch by itself would queue an event that wakes us
    // again, and again: a busy loop.
    if (watchId_ >= 0 && folder.string() == watchedFolder_) {
        return;
    }
    if (watchId_ >= 0) {
        inotify_rm_watch(inotify_.Get(), watchId_);
    }
    watchId_ = inotify_add_watch(inotify_.Get(), folder.c_str(), kFolderEvents);
    // No watch (none left, no access) leaves the timer to do the work.
    watchedFolder_ = watchId_ >= 0 ? folder.string() : std::string();
}

}  // namespace harvold
