/*
 * Writes received serial bytes verbatim to an exclusively locked capture file and keeps two
 * counters: bytes handed to Write and bytes that reached the file. The calls go in this order:
 * Open, any number of Write calls, then Finish to cut and close, or Abandon when the capture never
 * ran. The destructor abandons.
 */
#include "serial/raw_capture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/file_io.h"

namespace harvold {

RawCapture::~RawCapture() {
    Abandon();
}

bool RawCapture::Open(const std::string& path, std::string& error) {
    // A file still open from an earlier capture is closed without being cut.
    Abandon();
    // No O_TRUNC: the old content is cut only once the capture has really run.
    FileDescriptor file;
    if (const int failure = OpenFile(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666, file);
        failure != 0) {
        error = ErrorText(failure);
        return false;
    }
    // A second capture into the same file would interleave the two streams.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        error = ErrorText(errno);
        return false;
    }
    file_ = std::move(file);
    path_ = path;
    // Path and counters are reset only after a successful open; a failed Open leaves the previous
    // values.
    totalBytes_ = 0;
    written_ = 0;
    return true;
}

bool RawCapture::Write(std::string_view bytes, std::string& error) {
    // Counted before the open check, so TotalBytes also includes chunks that could not be written.
    totalBytes_ += static_cast<long long>(bytes.size());
    if (!file_.Valid()) {
        error = ErrorText(EBADF);
        return false;
    }
    size_t done = 0;
    const int failure = WriteAll(file_.Get(), bytes, &done);
    // A partial write still counts the bytes that landed, so Finish cuts the file right after
    // them.
    written_ += static_cast<long long>(done);
    if (failure != 0) {
        error = ErrorText(failure);
        return false;
    }
    return true;
}

bool RawCapture::Finish(std::string& error) {
    if (!file_.Valid()) {
        return true;
    }
    bool ok = true;
    // Example: an old 500-byte file in which 120 bytes were captured is cut to 120 bytes.
    if (::ftruncate(file_.Get(), static_cast<off_t>(written_)) != 0) {
        error = ErrorText(errno);
        ok = false;
    }
    // A close error is reported only when truncation succeeded, so error keeps the first failure.
    if (const int failure = file_.Close(); failure != 0 && ok) {
        error = ErrorText(failure);
        ok = false;
    }
    return ok;
}

void RawCapture::Abandon() {
    file_.Reset();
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
