/*
 * Wraps a RawCapture file for one Capture Data run and turns its open, write and close errors into
 * the user-facing messages. Open comes first, Write follows for each chunk, and Finish ends the
 * run.
 */
#include "connection/data_capture.h"

#include "connection/connection_texts.h"

namespace harvold {

std::optional<std::string> DataCapture::Open(const std::string& path) {
    std::string error;
    if (!file_.Open(path, error)) {
        return std::string(kCaptureFileOpenFailed) + "\r\n" + path + ": " + error;
    }
    return std::nullopt;
}

std::optional<std::string> DataCapture::Write(std::string_view bytes) {
    std::string error;
    if (!file_.Write(bytes, error)) {
        return WriteFailure(error);
    }
    return std::nullopt;
}

CaptureEnd DataCapture::Finish(const std::optional<std::string>& failure) {
    std::string error;
    const bool finished = file_.Finish(error);
    std::string message;
    // A failure passed in wins over one from closing the file. The run succeeds only when neither
    // produced a message.
    if (failure) {
        message = *failure;
    } else if (!finished) {
        message = WriteFailure(error);
    }
    return CaptureEnd{message.empty(), message, file_.BytesWritten()};
}

std::string DataCapture::WriteFailure(const std::string& error) const {
    return std::string(kCaptureWriteFailed) + "\r\n" + file_.Path() + ": " + error;
}

}  // namespace harvold
