#include "export/export_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "common/file_io.h"

namespace harvold {

namespace {
// What is written at once; a line is formatted in place when it needs at
// most kLineRoom bytes, so a block holds kFlushSize + kLineRoom.
constexpr size_t kFlushSize = 512 * 1024;
constexpr size_t kLineRoom = 64 * 1024;
constexpr size_t kBufferCapacity = kFlushSize + kLineRoom;

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The file a path names: a symbolic link's target, so that the link stays.
// A link whose text names no path of the file (/proc/self/fd/N) stays as given.
std::string Resolved(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string text(resolved);
    std::free(resolved);
    return SameFile(text, path) ? text : path;
}

// EBUSY when another open holds the file locked, so it is not replaced under
// its reader.
int LockState(const std::string& path) {
    FileDescriptor file;
    if (OpenFile(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0, file) != 0) {
        return 0;
    }
    return ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? EBUSY : 0;
}

}  // namespace

ExportFileWriter::~ExportFileWriter() {
    Abandon();
}

bool ExportFileWriter::Open(const std::string& path) {
    Abandon();
    errorNumber_ = 0;
    status_ = kWriterCannotOpen;
    if (path.empty()) {
        errorNumber_ = ENOENT;
        return false;
    }
    target_ = Resolved(path);
    struct stat info {};
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        errorNumber_ = EISDIR;
        return false;
    }
    replaces_ = !exists || S_ISREG(info.st_mode);
    if (const int lock = LockState(target_); lock != 0) {
        errorNumber_ = lock;
        return false;
    }
    FileDescriptor file;
    int error = 0;
    if (replaces_) {
        file.Reset(CreateFileBeside(target_, tempPath_));
        error = file.Valid() ? 0 : errno;
        if (file.Valid() && exists) {
            ::fchmod(file.Get(), info.st_mode & 07777);
            // Only root may change the owner; for anyone else the file is theirs already.
            [[maybe_unused]] const int ignored = ::fchown(file.Get(), info.st_uid, info.st_gid);
        }
    } else {
        // O_NONBLOCK keeps a FIFO without a reader from blocking the open.
        error = OpenFile(target_, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0, file);
        if (file.Valid()) {
            ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
        }
    }
    if (error != 0) {
        errorNumber_ = error;
        tempPath_.clear();
        return false;
    }
    for (std::unique_ptr<char[]>& block : blocks_) {
        if (!block) {
            block = std::make_unique_for_overwrite<char[]>(kBufferCapacity);
        }
    }
    file_ = std::move(file);
    block_ = blocks_[0].get();
    used_ = 0;
    head_ = 0;
    queued_ = 0;
    ending_ = false;
    dropping_ = false;
    writeError_ = 0;
    offset_ = 0;
    syncedTo_ = 0;
    try {
        thread_ = std::thread(&ExportFileWriter::WriteBlocks, this);
    } catch (const std::system_error& error) {
        file_.Reset();
        if (replaces_) {
            ::unlink(tempPath_.c_str());
        }
        tempPath_.clear();
        errorNumber_ = error.code().value();
        return false;
    }
    status_ = kWriterOk;
    return true;
}

bool ExportFileWriter::WriteLine(FileLineKind kind, ExportRecordFormatter& formatter,
                                 const ExportOptions& options) {
    status_ = kWriterOk;
    if (!file_.Valid()) {
        status_ = kWriterNotOpen;
        return false;
    }
    if (formatter.State() != kFormatterOk) {
        status_ = kWriterLineRefused;
        refusedKind_ = kind;
        return false;
    }
    if (options.modifyFormat == 0 && formatter.FormattedRoom() + 2 <= kLineRoom) {
        char* const at = block_ + used_;
        char* end = formatter.FormatInto(kind, options, at);
        if (end == nullptr) {
            end = at;
        }
        end[0] = '\r';
        end[1] = '\n';
        used_ = static_cast<size_t>(end + 2 - block_);
        return used_ < kFlushSize || Flush();
    }
    scratch_.clear();
    formatter.Format(kind, options, scratch_);
    scratch_ += "\r\n";
    return Append(scratch_);
}

bool ExportFileWriter::WriteBlankLine() {
    if (!file_.Valid()) {
        status_ = kWriterNotOpen;
        return false;
    }
    return Append("\r\n");
}

bool ExportFileWriter::Append(std::string_view text) {
    // A text longer than a block goes out a block at a time.
    while (text.size() > kBufferCapacity - used_) {
        const size_t part = kBufferCapacity - used_;
        std::memcpy(block_ + used_, text.data(), part);
        used_ += part;
        text.remove_prefix(part);
        if (!Flush()) {
            return false;
        }
    }
    if (!text.empty()) {
        std::memcpy(block_ + used_, text.data(), text.size());
    }
    used_ += text.size();
    return used_ < kFlushSize || Flush();
}

bool ExportFileWriter::Fail(int errorNumber) {
    errorNumber_ = errorNumber;
    status_ = kWriterFailed;
    return false;
}

bool ExportFileWriter::Flush() {
    int error = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const size_t filled = (head_ + queued_) % kBlocks;
        sizes_[filled] = std::exchange(used_, 0);
        ++queued_;
        changed_.notify_all();
        // The next block is free once the thread took the oldest one.
        changed_.wait(lock, [&] { return queued_ < kBlocks || writeError_ != 0; });
        block_ = blocks_[(filled + 1) % kBlocks].get();
        error = writeError_;
    }
    return error == 0 || Fail(error);
}

void ExportFileWriter::WriteBlocks() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return queued_ > 0 || ending_; });
        if (queued_ == 0) {
            return;
        }
        const size_t index = head_;
        const bool write = writeError_ == 0 && !dropping_;
        lock.unlock();
        const int error = write ? Put(std::string_view(blocks_[index].get(), sizes_[index])) : 0;
        lock.lock();
        if (writeError_ == 0) {
            writeError_ = error;
        }
        head_ = (head_ + 1) % kBlocks;
        --queued_;
        changed_.notify_all();
    }
}

bool ExportFileWriter::StopWriting(bool drop) {
    if (!thread_.joinable()) {
        return true;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
        dropping_ = drop;
        changed_.notify_all();
    }
    thread_.join();
    return writeError_ == 0 || Fail(writeError_);
}

int ExportFileWriter::Put(std::string_view text) {
    if (const int error = WriteAll(file_.Get(), text); error != 0) {
        return error;
    }
    offset_ += text.size();
    // The disk starts on what was written while the export goes on, so the
    // fsync at the end has little left to wait for. A file system without
    // it just waits longer there.
    if (replaces_ && offset_ - syncedTo_ >= kSyncStep) {
        ::sync_file_range(file_.Get(), static_cast<off_t>(syncedTo_),
                          static_cast<off_t>(offset_ - syncedTo_), SYNC_FILE_RANGE_WRITE);
        syncedTo_ = offset_;
    }
    return 0;
}

bool ExportFileWriter::Close() {
    if (!file_.Valid()) {
        return true;
    }
    bool ok = used_ == 0 || Flush();
    ok = StopWriting(false) && ok;
    // The text must be on the disk before it takes the target's name.
    if (ok && replaces_ && ::fsync(file_.Get()) != 0) {
        ok = Fail(errno);
    }
    if (const int error = file_.Close(); error != 0 && ok) {
        ok = Fail(error);
    }
    used_ = 0;
    if (replaces_ && ok && ::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        ok = Fail(errno);
    }
    if (replaces_ && !ok) {
        ::unlink(tempPath_.c_str());
    } else if (replaces_) {
        SyncDirectoryOf(target_);
    }
    tempPath_.clear();
    return ok;
}

void ExportFileWriter::Abandon() {
    if (!file_.Valid()) {
        return;
    }
    // What failed was reported already; what is dropped has no error to tell.
    const int errorNumber = errorNumber_;
    const int status = status_;
    StopWriting(true);
    errorNumber_ = errorNumber;
    status_ = status;
    file_.Reset();
    used_ = 0;
    if (replaces_) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

}  // namespace harvold
