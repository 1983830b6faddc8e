/*
 * Exports a list of source and output pairs on a worker thread, one file at a time, through a
 * fresh DataFileReader and ExportPass for each. The thread shares progress and results with the
 * caller through one ExportRunState guarded by one mutex, and State() hands out a copy of it.
 * Start resets that state and launches Work, and StateProgress feeds the pass's byte counts into
 * it. Cancel sets an atomic flag that the pass polls before each line. Every item ends with
 * exactly one result text, and running turns false only after the last one.
 */
#include "export/export_run.h"

#include <cstring>
#include <utility>

#include "common/text_escape.h"
#include "common/text_format.h"
#include "datafile/data_file_reader.h"
#include "export/export_dialog_model.h"
#include "export/export_pass.h"

namespace harvold {

namespace {

// Hands the pass's byte counts to the run's state.
class StateProgress final : public ProgressTarget {
  public:
    StateProgress(std::mutex& mutex, ExportRunState& state) : mutex_(mutex), state_(state) {}
    // The text is ignored; both counts change under the lock, so State() never sees one updated
    // without the other.
    void ShowProgress(std::string_view, std::uint64_t position, std::uint64_t size) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        state_.position = position;
        state_.size = size;
    }

  private:
    std::mutex& mutex_;
    ExportRunState& state_;
};

}  // namespace

ExportRun::~ExportRun() {
    // Cancel comes first so a running pass stops at its next line instead of finishing the whole
    // file before the join.
    Cancel();
    Wait();
}

bool ExportRun::Start(std::vector<ExportItem> items, const ExportOptions& options,
                      const Clock& clock) {
    if (State().running) {
        return false;
    }
    // Joins a thread that has finished; assigning a new thread to a still joinable std::thread
    // would call std::terminate.
    Wait();
    // Cleared so that a Cancel of the previous run does not stop this one at once.
    stop_ = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        state_ = ExportRunState{};
        state_.running = true;
        state_.files = items.size();
    }
    // Items are moved and options copied into the thread, but the clock is only referenced.
    thread_ = std::thread(&ExportRun::Work, this, std::move(items), options, std::cref(clock));
    return true;
}

void ExportRun::Cancel() {
    stop_ = true;
}

void ExportRun::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

ExportRunState ExportRun::State() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void ExportRun::Work(std::vector<ExportItem> items, ExportOptions options, const Clock& clock) {
    StateProgress progress(mutex_, state_);
    for (size_t i = 0; i < items.size(); ++i) {
        const ExportItem& item = items[i];
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            state_.file = i;
            state_.position = 0;
            state_.size = 0;
        }
        std::string result;
        DataFileReader reader;
        // Once cancelled, each remaining file gets the stopped text without being opened, so
        // results still holds one entry per item.
        if (stop_) {
            result = FormatText(
                "Export stopped.\r\n'%s' was not written; an earlier file of that name is "
                "unchanged.",
                EscapeControls(item.output).c_str());
        } else if (reader.Open(item.source) == 0) {
            result = FormatText("Unable to Open\r\n'%s'\r\n%s", item.source.c_str(),
                                std::strerror(reader.OpenErrorNumber()));
        } else {
            ExportPass pass(reader);
            const int done = pass.Run(item.output, &progress, options, clock, &stop_);
            // The check's account names the line, not the file.
            result = (pass.Refused() ? FormatText("'%s' was not exported:\r\n", item.source.c_str())
                                     : std::string()) +
                     ExportResultText(pass, done, item.output);
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        state_.results.push_back(std::move(result));
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    state_.running = false;
}

}  // namespace harvold
