#pragma once

#include <chrono>
#include <string>

#include "common/file_io.h"

// Waits, without spinning, for a serial device that went away to come back
// under its name. An inotify watch on the folder that holds the name sees a
// node or link appear within moments; where the folder itself went (udev
// removes /dev/serial/by-id with the last adapter) the nearest folder that
// still exists is watched and the watch follows the name down as folders
// return. A one-second timer covers what a folder watch cannot see, such as
// a link whose target only becomes usable later.
//
// The host's loop polls one descriptor that never changes: readable whenever
// it is time to try the device again.

namespace harvold {

class DeviceWatch {
  public:
    static constexpr std::chrono::seconds kRetryPeriod{1};

    DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // 0 once watching, otherwise the errno of the step that failed.
    int Start(const std::string& devicePath);
    void Stop();
    bool Watching() const { return timer_.Valid(); }

    // Pollable for the object's lifetime; -1 when it could not be created.
    int Descriptor() const { return events_.Get(); }
    // Empties what made the descriptor readable and moves the folder watch
    // where the name's nearest folder now is. True when anything happened.
    bool TakeEvents();
    // The folder being watched, for tests; empty when none could be.
    const std::string& WatchedFolder() const { return watchedFolder_; }

  private:
    void WatchNearestFolder();

    FileDescriptor events_;  // epoll over the two below
    FileDescriptor inotify_;
    FileDescriptor timer_;
    std::string devicePath_;
    std::string watchedFolder_;
    int watchId_ = -1;
};

}  // namespace harvold
