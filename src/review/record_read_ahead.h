#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "datafile/data_file_reader.h"
#include "graph/record_slots.h"
#include "instrument/instrument_catalogue.h"

// Reading the numbers of a large file's record lines on a second thread,
// ahead of the pass that checks the lines and builds the series. The pass
// stays the one place that knows what a line is: this thread reads the file
// on its own and parses every line that splits into a record of the model
// whole, as ParseWholeCutRecordLine reads it, and the pass takes those
// values for the lines it finds to be records; it need not look for the
// tabs of those lines either, to check them. The threads share a ring of
// parsed lines, and neither waits for the other: where the values of a line
// are not there yet the pass reads the line itself, and this thread moves on
// to a little ahead of where the pass is.

namespace harvold {

class RecordReadAhead final : public KnownRecordLines {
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
    ~RecordReadAhead() override;

    // The tab count of the line at file offset `start` that reads `line`,
    // when the other thread read it whole (such a line holds no ';').
    std::optional<std::size_t> TabsOf(std::uint64_t start, std::string_view line) override;

    // The values of the record line of `instrument` and `logFlag` that starts
    // at file offset `start` and reads `line`, when the other thread read
    // that line whole already; nullptr when it did not (the caller reads the
    // line). Asked for lines in file order, after TabsOf where the reader
    // asked for it; the values stay valid until the next call of either.
    const RecordValues* ValuesAt(std::uint64_t start, std::string_view line,
                                 InstrumentType instrument, int logFlag);

  private:
    // A line read whole: where it starts, its length and a hash of its
    // bytes, which the pass compares with the line it read.
    struct Parsed {
        std::uint64_t start = 0;
        std::uint64_t hash = 0;
        std::uint32_t length = 0;
        std::uint32_t tabs = 0;
        RecordValues values;
    };

    // The line read whole that starts at `start`, when it reads `line`.
    const Parsed* Find(std::uint64_t start, std::string_view line);
    void Run();
    // Waits until the ring has room for one more line; false when stopping.
    bool AwaitRoom(std::uint64_t written);

    const std::string path_;
    const std::uint64_t device_;
    const std::uint64_t inode_;
    const std::uint64_t offset_;
    const InstrumentType instrument_;
    const int logFlag_;

    std::vector<Parsed> ring_;
    // Lines put into the ring, and lines the pass is done with, counted from
    // the start: ring_[n % size] holds line n.
    alignas(64) std::atomic<std::uint64_t> written_{0};
    alignas(64) std::atomic<std::uint64_t> taken_{0};
    // Where the pass is: the start of the last line it asked for.
    alignas(64) std::atomic<std::uint64_t> passAt_{0};
    std::atomic<bool> waiting_{false};
    std::atomic<bool> stopping_{false};
    // The pass's side: the next line of the ring to look at, the lines it
    // knows to be written, and the count it last told the other thread.
    alignas(64) std::uint64_t next_ = 0;
    std::uint64_t seen_ = 0;
    std::uint64_t told_ = 0;
    // The line last looked for, and what was found.
    std::uint64_t lookedFor_ = ~std::uint64_t{0};
    const Parsed* found_ = nullptr;
    std::mutex mutex_;
    std::condition_variable room_;
    std::thread thread_;
};

}  // namespace harvold
