#pragma once

#include <string>
#include <string_view>

#include "common/file_io.h"

// The capture file of Tools > Capture Data: every received byte, exactly as
// read, with nothing added. An existing file is overwritten from its start and
// cut after the last byte captured, so nothing of an older, longer file stays
// behind. When the port cannot be opened, the file is closed untouched.

namespace harvold {

class RawCapture {
  public:
    RawCapture() = default;
    ~RawCapture();
    RawCapture(const RawCapture&) = delete;
    RawCapture& operator=(const RawCapture&) = delete;

    // Opens (creating when missing) the file for writing; no other program may
    // capture into it meanwhile. False with the system's reason in `error`.
    bool Open(const std::string& path, std::string& error);

    // Counts the chunk and writes it. False with the reason when not every
    // byte reached the file; what was written stays.
    bool Write(std::string_view bytes, std::string& error);

    // Cuts the file after the last byte written and closes it. False with the
    // reason when either failed.
    bool Finish(std::string& error);
    // Closes the file untouched (the capture never started).
    void Abandon();

    // The file being written, as given to Open; kept for messages after Finish.
    const std::string& Path() const { return path_; }

    // Bytes received (shown) and bytes that reached the file.
    long long TotalBytes() const { return totalBytes_; }
    long long BytesWritten() const { return written_; }

    // The chunk as the capture dialog shows it: every NUL byte as '#'.
    static std::string ChunkText(std::string_view bytes);

  private:
    FileDescriptor file_;
    std::string path_;
    long long totalBytes_ = 0;
    long long written_ = 0;
};

}  // namespace harvold
