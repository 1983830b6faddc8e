#include "export/export_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "common/file_io.h"

namespace harvold {

namespace {
// What is written at once; a line is formatted in place when it needs at
// most kLineRoom bytes, so the buffer holds kFlushSize + kLineRoom.
constexpr size_t kFlushSize = 1024 * 1024;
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
    file_ = std::move(file);
    status_ = kWriterOk;
    used_ = 0;
    offset_ = 0;
    syncedTo_ = 0;
    if (!buffer_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(kBufferCapacity);
    }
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
        char* const at = buffer_.get() + used_;
        char* end = formatter.FormatInto(kind, options, at);
        if (end == nullptr) {
            end = at;
        }
        end[0] = '\r';
        end[1] = '\n';
        used_ = static_cast<size_t>(end + 2 - buffer_.get());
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
    if (text.size() > kBufferCapacity - used_) {
        if (!Flush()) {
            return false;
        }
        if (text.size() > kBufferCapacity) {
            return Put(text);
        }
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
    return used_ < kFlushSize || Flush();
}

bool ExportFileWriter::Fail(int errorNumber) {
    errorNumber_ = errorNumber;
    status_ = kWriterFailed;
    return false;
}

bool ExportFileWriter::Flush() {
    const size_t used = std::exchange(used_, 0);
    return Put(std::string_view(buffer_.get(), used));
}

bool ExportFileWriter::Put(std::string_view text) {
    const int error = WriteAll(file_.Get(), text);
    if (error != 0) {
        return Fail(error);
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
    return true;
}

bool ExportFileWriter::Close() {
    if (!file_.Valid()) {
        return true;
    }
    bool ok = Flush();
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
    file_.Reset();
    used_ = 0;
    if (replaces_) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

}  // namespace harvold
