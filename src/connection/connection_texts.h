#pragma once

#include <string>

#include "instrument/connection_result.h"
#include "instrument/instrument_catalogue.h"
#include "serial/serial_port.h"

// The messages and questions the connection engine shows, in one place. They
// are the program's fixed texts, CR LF line breaks included.

namespace harvold {

inline constexpr const char* kAlreadyConnected =
    "Already Connected.\r\nPlease terminate the current connection before proceding";
inline constexpr const char* kPortOpenFailed = "Unable to open Com Port %d";
inline constexpr const char* kDevicePortOpenFailed = "Unable to open the serial device";
inline constexpr const char* kCapturePortOpenFailed = "Unable to open Comm Port";
inline constexpr const char* kPreferencesWhileConnected =
    "Cannot change preferences whilst connected";
inline constexpr const char* kCaptureQuestion =
    "Capture Data to file with no data checking?\r\n\r\nIf your instrument is functioning "
    "correctly, please use the Transfer/Logging Options instead.\r\n\r\nProceed?";
inline constexpr const char* kStopCaptureQuestion = "Stop Capture?";
inline constexpr const char* kCaptureFileOpenFailed = "Unable to open file";
inline constexpr const char* kCaptureWriteFailed = "Unable to write to capture file";
inline constexpr const char* kWaitingForDevice =
    "Waiting for the instrument on Com %d (connection lost at %02d:%02d:%02d)...";
// The same, naming the device when it was given as a path rather than a number.
inline constexpr const char* kWaitingForNamedDevice =
    "Waiting for the instrument on %s (connection lost at %02d:%02d:%02d)...";
inline constexpr const char* kConnectionLostComment = "Connection lost";
inline constexpr const char* kConnectionResumedComment = "Connection resumed";
inline constexpr const char* kPauseText = "&Pause";
inline constexpr const char* kResumeText = "R&esume";

// The question asked before the window closes over a running connection.
const char* CloseQuestion(ConnectionMode mode, LoggingOption option);

// Why a port would not open, on a line of its own below the fixed message.
// status: the serial link's Open result (AlreadyOpen, or Failed with its errno).
std::string PortFailureDetail(const PortOpenResult& status, const std::string& device);

// A porometer's log (the DYK-2's) received a record of another probe:
// `reason` is the result's message; the text names the model that sends such
// records (the profile's otherProbesModel).
std::string WrongInstrumentMessage(const std::string& reason, InstrumentType instrument);

// What the end of a connection tells the user about.
struct CompletionFacts {
    ConnectionMode mode = ConnectionMode::Transfer;
    bool viewOnly = false;
    bool completed = false;  // ended as asked for
    bool filesClosed = true;
    std::string instrumentName;
    // Lines kept, and of them the diagnostics lines.
    int recordCount = 0;
    int diagnosticsCount = 0;
    ConnectionResult result = ConnectionResult::Success;
    // The file that failed and its errno (0: none known).
    std::string failurePath;
    int errorNumber = 0;
    // The files written, one a line; empty when nothing was written.
    std::string writtenPaths;
};

// The completion message by direction, logging option and end.
std::string CompletionMessage(const CompletionFacts& facts);

}  // namespace harvold
