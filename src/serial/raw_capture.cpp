#include "serial/raw_capture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace harvold {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

}  // namespace

RawCapture::~RawCapture() {
    Abandon();
}

bool RawCapture::Open(const std::string& path, std::string& error) {
    Abandon();
    // No O_TRUNC: the old content is cut only once the capture has really run.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    // A second capture into the same file would interleave the two streams.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = Reason(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    totalBytes_ = 0;
    written_ = 0;
    return true;
}

bool RawCapture::Write(std::string_view bytes, std::string& error) {
    totalBytes_ += static_cast<long long>(bytes.size());
    if (fd_ < 0) {
        error = Reason(EBADF);
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = Reason(errno);
            return false;
        }
        written_ += n;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool RawCapture::Finish(std::string& error) {
    if (fd_ < 0) {
        return true;
    }
    bool ok = true;
    if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
        error = Reason(errno);
        ok = false;
    }
    if (::close(fd_) != 0 && ok) {
        error = Reason(errno);
        ok = false;
    }
    fd_ = -1;
    return ok;
}

void RawCapture::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::string RawCapture::ChunkText(std::string_view bytes) {
    std::string text(bytes);
    for (char& c : text) {
        if (c == '\0') {
            c = '#';
        }
    }
    return text;
}

}  // namespace harvold
