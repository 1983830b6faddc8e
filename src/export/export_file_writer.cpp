#include "export/export_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/file_io.h"

namespace harvold {

namespace {
constexpr size_t kFlushSize = 256 * 1024;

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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return 0;
    }
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held ? EBUSY : 0;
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
    int fd = -1;
    if (replaces_) {
        fd = CreateFileBeside(target_, tempPath_);
        if (fd >= 0 && exists) {
            ::fchmod(fd, info.st_mode & 07777);
            // Only root may change the owner; for anyone else the file is theirs already.
            [[maybe_unused]] const int ignored = ::fchown(fd, info.st_uid, info.st_gid);
        }
    } else {
        // O_NONBLOCK keeps a FIFO without a reader from blocking the open.
        fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
    }
    if (fd < 0) {
        errorNumber_ = errno;
        tempPath_.clear();
        return false;
    }
    fd_ = fd;
    status_ = kWriterOk;
    pending_.clear();
    pending_.reserve(kFlushSize + 4096);
    return true;
}

bool ExportFileWriter::WriteLine(int kind, ExportRecordFormatter& formatter,
                                 const ExportOptions& options) {
    status_ = kWriterOk;
    if (fd_ < 0) {
        status_ = kWriterNotOpen;
        return false;
    }
    if (formatter.State() != kFormatterOk) {
        status_ = kWriterLineRefused;
        refusedKind_ = kind;
        return false;
    }
    formatter.Format(kind, options, pending_);
    return Append("\r\n");
}

bool ExportFileWriter::WriteBlankLine() {
    if (fd_ < 0) {
        status_ = kWriterNotOpen;
        return false;
    }
    return Append("\r\n");
}

bool ExportFileWriter::Append(std::string_view text) {
    pending_.append(text);
    return pending_.size() < kFlushSize || Flush();
}

bool ExportFileWriter::Fail(int errorNumber) {
    errorNumber_ = errorNumber;
    status_ = kWriterFailed;
    return false;
}

bool ExportFileWriter::Flush() {
    size_t written = 0;
    const int error = WriteAll(fd_, pending_, &written);
    pending_.erase(0, written);
    return error == 0 || Fail(error);
}

bool ExportFileWriter::Close() {
    if (fd_ < 0) {
        return true;
    }
    bool ok = Flush();
    // The text must be on the disk before it takes the target's name.
    if (ok && replaces_ && ::fsync(fd_) != 0) {
        ok = Fail(errno);
    }
    if (::close(fd_) != 0 && ok) {
        ok = Fail(errno);
    }
    fd_ = -1;
    pending_.clear();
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
    if (fd_ < 0) {
        return;
    }
    ::close(fd_);
    fd_ = -1;
    pending_.clear();
    if (replaces_) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

}  // namespace harvold
