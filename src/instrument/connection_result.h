#pragma once

#include <string>

namespace harvold {

// Outcome of a connection; the numbers are fixed and appear in messages.
enum ConnectionResult : int {
    Success = 0,
    InvalidCharacters = 1,
    WrongLength = 2,
    WrongFormat = 3,
    CancelledByUser = 4,
    RecordTimeout = 5,
    TransmittingCurrentData = 6,
    TransmittingRecords = 7,
    PorometerMissing = 8,
    FileOpenFailed = 50,
    FileWriteFailed = 51,
    CaptureNameFailed = 52,
    ConnectionLost = 53,
    ReceiveOverrun = 54,
    NoHandler = 100,
};

// The fixed message of a result code; "Unknown Error" for any other number.
std::string ResultMessage(int code);

}  // namespace harvold
