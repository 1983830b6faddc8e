#include "export/export_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace harvold {

namespace {
constexpr size_t kFlushSize = 256 * 1024;
}

ExportFileWriter::~ExportFileWriter() {
    Close();
}

bool ExportFileWriter::Open(const std::string& path) {
    Close();
    errorNumber_ = 0;
    // No O_TRUNC: the file is emptied only once the lock shows nobody reads
    // it. O_NONBLOCK keeps a FIFO without a reader from blocking the open.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        errorNumber_ = errno;
        status_ = kWriterCannotOpen;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat info {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        errorNumber_ = EBUSY;
        ::close(fd);
        status_ = kWriterCannotOpen;
        return false;
    }
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
        errorNumber_ = errno;
        ::close(fd);
        status_ = kWriterCannotOpen;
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

bool ExportFileWriter::Flush() {
    size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t written = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            errorNumber_ = errno;
            status_ = kWriterFailed;
            pending_.erase(0, done);
            return false;
        }
        done += static_cast<size_t>(written);
    }
    pending_.clear();
    return true;
}

bool ExportFileWriter::Close() {
    if (fd_ < 0) {
        return true;
    }
    bool ok = Flush();
    if (::close(fd_) != 0 && ok) {
        errorNumber_ = errno;
        status_ = kWriterFailed;
        ok = false;
    }
    fd_ = -1;
    pending_.clear();
    return ok;
}

}  // namespace harvold
