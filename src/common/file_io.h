#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

// Small file helpers whose failures carry the system's errno, so that every
// message can name the reason.

namespace harvold {

// Owns a file descriptor; closes it when replaced or destroyed, so no error
// path can leak one.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    // Closes now, for writers that must know the last write-back succeeded:
    // 0, or the errno (an interrupted close counts as closed).
    int Close();

  private:
    int fd_ = -1;
};

// Calls `call` again while it fails with EINTR; its last result.
template <typename Call>
int RetryOnInterrupt(Call call) {
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Opens `path`, retrying an interrupted open. 0, or the errno with `file`
// left invalid.
int OpenFile(const std::string& path, int flags, mode_t mode, FileDescriptor& file);

// Reads up to `length` bytes, retrying interrupted reads. 0 (with `got` 0 at
// the end of the file), or the errno.
int ReadSome(int fd, char* buffer, size_t length, size_t& got);

// Reads `length` bytes from `offset`, fewer only at the end of the file.
// 0, or the errno; `got` receives the bytes read either way.
int ReadAllAt(int fd, std::uint64_t offset, char* buffer, size_t length, size_t& got);

// Writes every byte, retrying interrupted and short writes. 0 when all was
// written, else the errno; `written` (when given) receives the bytes that did
// reach the file.
int WriteAll(int fd, std::string_view data, size_t* written = nullptr);

// The system's text for an errno ("No space left on device").
std::string ErrorText(int errorNumber);

// A new, empty file beside `target` (same directory, hidden name), created
// exclusively. The descriptor, or -1 with errno set.
int CreateFileBeside(const std::string& target, std::string& tempPath);

// Flushes a directory's entries, so a rename in it survives a power cut.
void SyncDirectoryOf(const std::string& path);

}  // namespace harvold
