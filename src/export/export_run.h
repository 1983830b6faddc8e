#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "export/export_formatter.h"

// Exports data files one after the other on a thread of its own, so the
// window (and a Log it runs) goes on while a long export reads and writes.

namespace harvold {

struct ExportItem {
    std::string source;
    std::string output;
};

struct ExportRunState {
    bool running = false;
    size_t file = 0;  // the file being exported, counted from 0
    size_t files = 0;
    std::uint64_t position = 0;  // bytes of it read so far
    std::uint64_t size = 0;
    std::vector<std::string> results;  // one text per finished file
};

class ExportRun {
  public:
    ExportRun() = default;
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;
    // Cancels a run still going and waits for it.
    ~ExportRun();

    // Starts exporting `items`; false when a run is still going. `clock` must
    // outlive the run.
    bool Start(std::vector<ExportItem> items, const ExportOptions& options, const Clock& clock);
    // Stops the file being exported at its next line, leaving no output of it
    // and skipping the files after it.
    void Cancel();
    // Waits for the run to end.
    void Wait();
    ExportRunState State() const;

  private:
    void Work(std::vector<ExportItem> items, ExportOptions options, const Clock& clock);

    mutable std::mutex mutex_;
    ExportRunState state_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace harvold
