#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serial/raw_capture.h"

// One run of Tools > Capture Data: the capture file, the bytes counted and
// written, and the message for each way it can fail. The engine opens the
// port and talks to the host; this says what became of the bytes.

namespace harvold {

struct CaptureEnd {
    bool succeeded = false;  // stopped by the user with every byte written
    std::string message;     // why it ended otherwise
    long long bytes = 0;
};

class DataCapture {
  public:
    // Opens the capture file; the message to show when it cannot.
    std::optional<std::string> Open(const std::string& path);
    // Closes the file untouched (the port would not open).
    void Abandon() { file_.Abandon(); }

    // Writes one received chunk; the message that ends the capture when not
    // every byte reached the file.
    std::optional<std::string> Write(std::string_view bytes);

    // Ends the run: `failure` is why it was ended, if it was not stopped by
    // the user. Closing the file may add a failure of its own.
    CaptureEnd Finish(const std::optional<std::string>& failure);

    long long TotalBytes() const { return file_.TotalBytes(); }

  private:
    std::string WriteFailure(const std::string& error) const;

    RawCapture file_;
};

}  // namespace harvold
