/*
 * Thin wrappers over POSIX calls that retry interrupted calls and report a failure as an errno
 * value rather than −1. The file also holds the pieces of a replace by rename: an exclusive
 * temporary file in the target's directory, and a flush of that directory after the rename.
 */
#include "common/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "common/text_format.h"

namespace harvold {

int FileDescriptor::Close() {
    // The descriptor is released first, so the object owns nothing afterwards, whatever close
    // reports.
    const int fd = Release();
    if (fd < 0 || ::close(fd) == 0 || errno == EINTR) {
        return 0;
    }
    return errno;
}

int OpenFile(const std::string& path, int flags, mode_t mode, FileDescriptor& file) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    // The object takes whatever open returned, so a failure leaves it invalid.
    file.Reset(fd);
    return fd < 0 ? errno : 0;
}

int ReadSome(int fd, char* buffer, size_t length, size_t& got) {
    got = 0;
    for (;;) {
        const ssize_t count = ::read(fd, buffer, length);
        if (count >= 0) {
            got = static_cast<size_t>(count);
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

// pread leaves the descriptor's file offset alone, and the loop carries on over short reads; a
// zero count marks the end of the file and leaves got below length.
int ReadAllAt(int fd, std::uint64_t offset, char* buffer, size_t length, size_t& got) {
    got = 0;
    while (got < length) {
        const ssize_t count =
            ::pread(fd, buffer + got, length - got, static_cast<off_t>(offset + got));
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return errno;
        }
        got += static_cast<size_t>(count);
    }
    return 0;
}

int WriteAll(int fd, std::string_view data, size_t* written) {
    size_t done = 0;
    int error = 0;
    while (done < data.size()) {
        const ssize_t count = ::write(fd, data.data() + done, data.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            error = errno;
            break;
        }
        if (count == 0) {
            error = EIO;  // no progress and no reason: never spin on it
            break;
        }
        done += static_cast<size_t>(count);
    }
    if (written != nullptr) {
        *written = done;
    }
    return error;
}

std::string ErrorText(int errorNumber) {
    return std::strerror(errorNumber);
}

int CreateFileBeside(const std::string& target, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.rfind('/');
    const std::string directory =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name is built from the target's directory, a dot, the base name, the process id and
        // a per-process counter: '/etc/a.ini' can give '/etc/.a.ini.4242.0.tmp'. Because it stays
        // in the same directory, the later rename stays on one filesystem.
        tempPath = directory + "." + base +
                   FormatText(".%ld.%u.tmp", static_cast<long>(::getpid()), counter.fetch_add(1));
        const int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        // O_EXCL makes an existing name fail with EEXIST, the only error that moves on to the next
        // counter value; after 100 such clashes the call gives up.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

void SyncDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // 'a.ini' syncs '.', '/a.ini' syncs '/', and '/etc/a.ini' syncs '/etc'; a directory that
    // cannot be opened is skipped without a word.
    const std::string directory =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace harvold
