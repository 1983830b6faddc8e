#pragma once

// What the file readers' fuzz targets share: an in-memory file reachable by
// path, and the input in both line ends.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace harvold::fuzz {

// An in-memory file reachable by path, so a reader opens it like any other.
class MemoryFile {
  public:
    explicit MemoryFile(const char* name) : fd_(::memfd_create(name, MFD_CLOEXEC)) {
        if (fd_ < 0) {
            std::abort();
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    void Fill(std::string_view data) {
        if (::ftruncate(fd_, 0) != 0 ||
            ::pwrite(fd_, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size())) {
            std::abort();
        }
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  private:
    int fd_;
};

// Every line feed made CR LF.
inline std::string WithCrLf(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

// Every CR LF made a line feed, as a tool that changed the line ends leaves it.
inline std::string WithLf(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

}  // namespace harvold::fuzz
