#pragma once

#include <string>

namespace harvold {

// Outcome of a connection; the numbers are fixed and appear in messages.
enum class ConnectionResult : int {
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

constexpr int ToInt(ConnectionResult result) {
    return static_cast<int>(result);
}

// The fixed message of a result; "Unknown Error" for a number that names none.
std::string ResultMessage(ConnectionResult result);

}  // namespace harvold
