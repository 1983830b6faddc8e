#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "graph/record_slots.h"
#include "instrument/instrument_catalogue.h"

// Reading the numbers of a large file's record lines on a second thread,
// ahead of the pass that checks the lines and builds the series. The pass
// stays the one place that knows what a line is: this thread reads the file
// on its own and parses every line that splits into a record of the model
// whole, as ParseWholeCutRecordLine reads it, and the pass takes those
// values for the lines it finds to be records. The two threads share no
// more than a few batches of values, so neither waits on the other: where
// the values of a line are not ready the pass reads the line itself, and
// this thread moves on to where the pass has got to.

namespace harvold {

class RecordReadAhead {
  public:
    // Starts reading `path` from `offset`, the start of a line, as records of
    // `instrument` in the log (`logFlag` 1) or transfer layout. `device` and
    // `inode` name the file the pass reads: another file found at the path
    // is not read.
    RecordReadAhead(const std::string& path, std::uint64_t device, std::uint64_t inode,
                    std::uint64_t offset, InstrumentType instrument, int logFlag);
    RecordReadAhead(const RecordReadAhead&) = delete;
    RecordReadAhead& operator=(const RecordReadAhead&) = delete;
    // Stops the thread, wherever it is.
    ~RecordReadAhead();

    // The values of the record line of `instrument` and `logFlag` that starts
    // at file offset `start` and reads `line`, when the other thread read
    // that line whole already; nullptr when it did not (the caller reads the
    // line). Asked for lines in file order; the values stay valid until the
    // next call.
    const RecordValues* ValuesAt(std::uint64_t start, std::string_view line,
                                 InstrumentType instrument, int logFlag);

  private:
    struct Parsed {
        std::uint64_t start = 0;
        std::uint32_t length = 0;
        std::uint32_t textOffset = 0;  // where its text is in the batch's
        RecordValues values;
    };
    // The lines that start in [begin, end), and the values of those that
    // read whole, in file order.
    struct Batch {
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        std::vector<Parsed> lines;
        std::string text;
    };

    void Run();
    // A batch to fill, once the pass has one free; nullptr when stopping.
    Batch* FreeBatch();
    void Publish(Batch* batch);
    // The next batch the other thread has filled, or nullptr.
    Batch* ReadyBatch();
    void Release(Batch* batch);

    const std::string path_;
    const std::uint64_t device_;
    const std::uint64_t inode_;
    const std::uint64_t offset_;
    const InstrumentType instrument_;
    const int logFlag_;

    std::vector<Batch> batches_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Batch*> free_;
    std::deque<Batch*> ready_;
    bool stopping_ = false;
    // The pass's side: the batch it takes values from, and where in it.
    Batch* current_ = nullptr;
    std::size_t next_ = 0;
    // Kept apart from what the pass writes for every line.
    alignas(64) std::atomic<std::size_t> readyCount_{0};
    // Where the pass is: the start of the last line it asked for.
    alignas(64) std::atomic<std::uint64_t> passAt_{0};
    std::thread thread_;
};

}  // namespace harvold
