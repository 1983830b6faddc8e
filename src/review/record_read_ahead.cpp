#include "review/record_read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <system_error>

#include "common/file_io.h"

namespace harvold {

namespace {

// Batches in flight between the threads, and how much one holds: the lines
// read whole, and their text, which the pass compares with the line it read.
constexpr std::size_t kBatches = 8;
constexpr std::size_t kBatchLines = 1024;
constexpr std::size_t kBatchText = 128 * 1024;
// Lines read between two looks at where the pass is, and how far ahead of
// the pass the reading goes on when the pass has caught up with it: about
// as far as the pass gets while a batch is filled.
constexpr std::size_t kLinesBetweenLooks = 64;
constexpr std::uint64_t kPassLead = 64 * 1024;
// The file is read in pieces of this size.
constexpr std::size_t kReadPiece = 1024 * 1024;
// Record lines are short: a longer line is left to the pass.
constexpr std::size_t kLongestLine = 4096;

}  // namespace

RecordReadAhead::RecordReadAhead(const std::string& path, std::uint64_t device, std::uint64_t inode,
                                 std::uint64_t offset, InstrumentType instrument, int logFlag)
    : path_(path),
      device_(device),
      inode_(inode),
      offset_(offset),
      instrument_(instrument),
      logFlag_(logFlag),
      batches_(kBatches),
      passAt_(offset) {
    for (Batch& batch : batches_) {
        batch.lines.reserve(kBatchLines);
        free_.push_back(&batch);
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the pass reads every line itself.
    }
}

RecordReadAhead::~RecordReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    freed_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

const RecordValues* RecordReadAhead::ValuesAt(std::uint64_t start, std::string_view line,
                                              InstrumentType instrument, int logFlag) {
    passAt_.store(start, std::memory_order_relaxed);
    if (instrument != instrument_ || logFlag != logFlag_) {
        return nullptr;
    }
    for (;;) {
        if (current_ == nullptr) {
            current_ = ReadyBatch();
            next_ = 0;
            if (current_ == nullptr) {
                return nullptr;
            }
        }
        if (start < current_->end) {
            break;
        }
        Release(current_);
        current_ = nullptr;
    }
    if (start < current_->begin) {
        return nullptr;
    }
    const std::vector<Parsed>& lines = current_->lines;
    while (next_ < lines.size() && lines[next_].start < start) {
        ++next_;
    }
    if (next_ == lines.size() || lines[next_].start != start) {
        return nullptr;
    }
    const Parsed& parsed = lines[next_];
    // The bytes read here must be the bytes the pass read: a file written
    // over in place while it is read has other lines at the same places.
    if (parsed.length != line.size() ||
        std::memcmp(current_->text.data() + parsed.textOffset, line.data(), line.size()) != 0) {
        return nullptr;
    }
    ++next_;
    return &parsed.values;
}

RecordReadAhead::Batch* RecordReadAhead::FreeBatch() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
    if (stopping_) {
        return nullptr;
    }
    Batch* batch = free_.back();
    free_.pop_back();
    return batch;
}

void RecordReadAhead::Publish(Batch* batch) {
    const std::lock_guard lock(mutex_);
    ready_.push_back(batch);
    readyCount_.fetch_add(1, std::memory_order_release);
}

RecordReadAhead::Batch* RecordReadAhead::ReadyBatch() {
    if (readyCount_.load(std::memory_order_acquire) == 0) {
        return nullptr;
    }
    const std::lock_guard lock(mutex_);
    Batch* batch = ready_.front();
    ready_.pop_front();
    readyCount_.fetch_sub(1, std::memory_order_relaxed);
    return batch;
}

void RecordReadAhead::Release(Batch* batch) {
    {
        const std::lock_guard lock(mutex_);
        free_.push_back(batch);
    }
    freed_.notify_one();
}

void RecordReadAhead::Run() {
    FileDescriptor file;
    if (OpenFile(path_, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0, file) != 0) {
        return;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_dev) != device_ ||
        static_cast<std::uint64_t>(info.st_ino) != inode_) {
        return;
    }
    RecordParseMemo memo;
    RecordLineCuts cuts;
    std::string buffer;
    std::uint64_t bufferStart = offset_;  // file offset of buffer[0]
    std::size_t position = 0;             // where the next line starts in buffer
    bool passingOver = false;             // inside a line not to be read
    // Lines the pass has got to are of no use any more: go on a little
    // ahead of it, from the next line start on.
    const auto catchUp = [&] {
        const std::uint64_t pass = passAt_.load(std::memory_order_relaxed);
        if (pass < bufferStart + position) {
            return false;
        }
        const std::uint64_t to = pass + kPassLead;
        if (to <= bufferStart + buffer.size()) {
            position = static_cast<std::size_t>(to - bufferStart);
        } else {
            buffer.clear();
            bufferStart = to;
            position = 0;
        }
        passingOver = true;
        return true;
    };
    for (;;) {
        Batch* batch = FreeBatch();
        if (batch == nullptr) {
            return;
        }
        catchUp();
        batch->begin = bufferStart + position;
        batch->lines.clear();
        batch->text.clear();
        bool atEnd = false;
        std::size_t lines = 0;
        while (batch->lines.size() < kBatchLines && batch->text.size() < kBatchText) {
            if (++lines % kLinesBetweenLooks == 0 && catchUp()) {
                // What the batch holds is behind the pass already.
                batch->begin = bufferStart + position;
                batch->lines.clear();
                batch->text.clear();
            }
            const char* const from = buffer.data() + position;
            const void* found = std::memchr(from, '\n', buffer.size() - position);
            if (found == nullptr) {
                if (buffer.size() - position > kLongestLine) {
                    passingOver = true;
                    position = buffer.size();
                }
                buffer.erase(0, position);
                bufferStart += position;
                position = 0;
                const std::size_t kept = buffer.size();
                buffer.resize(kept + kReadPiece);
                std::size_t got = 0;
                const int error = ReadAllAt(file.Get(), bufferStart + kept, buffer.data() + kept,
                                            kReadPiece, got);
                buffer.resize(kept + got);
                {
                    const std::lock_guard lock(mutex_);
                    atEnd = error != 0 || got == 0 || stopping_;
                }
                if (atEnd) {
                    break;
                }
                continue;
            }
            const std::size_t end =
                static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
            std::string_view line(from, end - position);
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
            if (passingOver) {
                passingOver = false;
            } else if (!line.empty() && line.front() != ';' && line.size() <= kLongestLine) {
                CutRecordLine(instrument_, logFlag_, line, cuts);
                Parsed& parsed = batch->lines.emplace_back();
                if (ParseWholeCutRecordLine(instrument_, logFlag_, line, cuts, true, parsed.values,
                                            &memo)) {
                    parsed.start = bufferStart + position;
                    parsed.length = static_cast<std::uint32_t>(line.size());
                    parsed.textOffset = static_cast<std::uint32_t>(batch->text.size());
                    batch->text.append(line);
                } else {
                    batch->lines.pop_back();
                }
            }
            position = end + 1;
        }
        batch->end = bufferStart + position;
        Publish(batch);
        if (atEnd) {
            return;
        }
    }
}

}  // namespace harvold
