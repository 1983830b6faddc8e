#include "review/record_read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <system_error>

#include "common/file_io.h"

namespace harvold {

namespace {

// Lines the ring holds. Each thread tells the other how far it has got only
// every so many lines: each count is a cache line the other thread reads.
constexpr std::size_t kRingLines = 4096;
constexpr std::uint64_t kLinesBetweenCounts = 16;
// Lines read between two looks at where the pass is, and how far ahead of
// the pass the reading goes on when the pass has caught up with it.
constexpr std::size_t kLinesBetweenLooks = 64;
constexpr std::uint64_t kPassLead = 16 * 1024;
// The file is read in pieces of this size.
constexpr std::size_t kReadPiece = 1024 * 1024;
// Record lines are short: a longer line is left to the pass.
constexpr std::size_t kLongestLine = 4096;

// A hash of the bytes of a line, eight at a time.
std::uint64_t LineHash(std::string_view line) {
    std::uint64_t hash = 0x9E3779B97F4A7C15 ^ line.size();
    std::size_t at = 0;
    for (; at + 8 <= line.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, line.data() + at, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCD;
        hash ^= hash >> 32;
    }
    std::uint64_t tail = 0;
    for (; at < line.size(); ++at) {
        tail = tail << 8 | static_cast<unsigned char>(line[at]);
    }
    hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53;
    return hash ^ hash >> 29;
}

}  // namespace

RecordReadAhead::RecordReadAhead(const std::string& path, std::uint64_t device, std::uint64_t inode,
                                 std::uint64_t offset, InstrumentType instrument, int logFlag)
    : path_(path),
      device_(device),
      inode_(inode),
      offset_(offset),
      instrument_(instrument),
      logFlag_(logFlag),
      ring_(kRingLines),
      passAt_(offset) {
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the pass reads every line itself.
    }
}

RecordReadAhead::~RecordReadAhead() {
    stopping_.store(true);
    { const std::lock_guard lock(mutex_); }
    room_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::optional<std::size_t> RecordReadAhead::TabsOf(std::uint64_t start, std::string_view line) {
    const Parsed* parsed = Find(start, line);
    return parsed != nullptr ? std::optional<std::size_t>(parsed->tabs) : std::nullopt;
}

const RecordValues* RecordReadAhead::ValuesAt(std::uint64_t start, std::string_view line,
                                              InstrumentType instrument, int logFlag) {
    const Parsed* parsed = Find(start, line);
    return parsed != nullptr && instrument == instrument_ && logFlag == logFlag_ ? &parsed->values
                                                                                 : nullptr;
}

const RecordReadAhead::Parsed* RecordReadAhead::Find(std::uint64_t start, std::string_view line) {
    if (start == lookedFor_) {
        return found_;
    }
    lookedFor_ = start;
    found_ = nullptr;
    passAt_.store(start, std::memory_order_relaxed);
    for (;;) {
        if (next_ == seen_) {
            seen_ = written_.load(std::memory_order_acquire);
            if (next_ == seen_) {
                break;
            }
        }
        const Parsed& parsed = ring_[next_ % kRingLines];
        if (parsed.start > start) {
            break;
        }
        if (parsed.start == start) {
            // The bytes read there must be the bytes the pass read: a file
            // written over in place while it is read has other lines there.
            if (parsed.length == line.size() && parsed.hash == LineHash(line)) {
                found_ = &parsed;
                ++next_;
            }
            break;
        }
        ++next_;
    }
    // The line found stays the pass's until the next line is looked for. A
    // thread waiting for room is woken when half the ring is free, not for
    // every line.
    if (next_ - told_ >= kLinesBetweenCounts) {
        told_ = next_;
        taken_.store(next_ - 1);
        if (waiting_.load() &&
            written_.load(std::memory_order_acquire) - (next_ - 1) <= kRingLines / 2) {
            { const std::lock_guard lock(mutex_); }
            room_.notify_one();
        }
    }
    return found_;
}

bool RecordReadAhead::AwaitRoom(std::uint64_t written) {
    written_.store(written, std::memory_order_release);
    waiting_.store(true);
    std::unique_lock lock(mutex_);
    // Until half the ring is free; the timeout only bounds a wait whose
    // wake-up the pass could not see.
    while (!stopping_.load() && written - taken_.load() > kRingLines / 2) {
        room_.wait_for(lock, std::chrono::milliseconds(1));
    }
    waiting_.store(false);
    return !stopping_.load();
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
    // The tabs of every line the map reads whole.
    const auto tabs = static_cast<std::uint32_t>(RecordLineFields(instrument_, logFlag_) - 1);
    RecordParseMemo memo;
    RecordLineCuts cuts;
    std::string buffer;
    std::uint64_t bufferStart = offset_;  // file offset of buffer[0]
    std::size_t position = 0;             // where the next line starts in buffer
    bool passingOver = false;             // inside a line not to be read
    std::uint64_t written = 0;
    std::uint64_t taken = 0;
    std::size_t lines = 0;
    for (;;) {
        if (++lines % kLinesBetweenLooks == 0) {
            if (stopping_.load(std::memory_order_relaxed)) {
                return;
            }
            // Lines the pass has got to are of no use any more: go on a
            // little ahead of it, from the next line start on.
            const std::uint64_t pass = passAt_.load(std::memory_order_relaxed);
            if (pass >= bufferStart + position) {
                const std::uint64_t to = pass + kPassLead;
                if (to <= bufferStart + buffer.size()) {
                    position = static_cast<std::size_t>(to - bufferStart);
                } else {
                    buffer.clear();
                    bufferStart = to;
                    position = 0;
                }
                passingOver = true;
            }
        }
        const std::size_t end = std::string_view(buffer).find('\n', position);
        if (end == std::string_view::npos) {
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
            const int error =
                ReadAllAt(file.Get(), bufferStart + kept, buffer.data() + kept, kReadPiece, got);
            buffer.resize(kept + got);
            if (error != 0 || got == 0 || stopping_.load(std::memory_order_relaxed)) {
                written_.store(written, std::memory_order_release);
                return;
            }
            continue;
        }
        std::string_view line(buffer.data() + position, end - position);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (passingOver) {
            passingOver = false;
        } else if (!line.empty() && line.front() != ';' && line.size() <= kLongestLine) {
            if (written - taken >= kRingLines) {
                taken = taken_.load(std::memory_order_acquire);
                if (written - taken >= kRingLines && !AwaitRoom(written)) {
                    return;
                }
                taken = taken_.load(std::memory_order_acquire);
            }
            Parsed& parsed = ring_[written % kRingLines];
            CutRecordLine(instrument_, logFlag_, line, cuts);
            // A line whose every field reads as a number holds no ';' (which
            // would make it another kind of line); this is not left to the
            // number reader.
            if (ParseWholeCutRecordLine(instrument_, logFlag_, line, cuts, true, parsed.values,
                                        &memo) &&
                std::memchr(line.data(), ';', line.size()) == nullptr) {
                parsed.start = bufferStart + position;
                parsed.tabs = tabs;
                parsed.hash = LineHash(line);
                parsed.length = static_cast<std::uint32_t>(line.size());
                if (++written % kLinesBetweenCounts == 0) {
                    written_.store(written, std::memory_order_release);
                }
            }
        }
        position = end + 1;
    }
}

}  // namespace harvold
