#include "instrument/connection_result.h"

#include <array>

namespace harvold {
namespace {

struct ResultRow {
    int code;
    const char* message;
};

constexpr std::array<ResultRow, 15> kResults = {{
    {Success, "Transfer Successful."},
    {InvalidCharacters, "Invalid characters in transmission string."},
    {WrongLength, "Transmission string wrong length."},
    {WrongFormat, "Transmission string wrong format."},
    {CancelledByUser, "Canceled by user."},
    {RecordTimeout, "Timeout between records."},
    {TransmittingCurrentData, "Instrument transmitting Current Data."},
    {TransmittingRecords, "Instrument transmitting Records."},
    {PorometerMissing, "DYK-2 selected, no Porometer found."},
    {FileOpenFailed, "Unable to Open requested file(s)."},
    {FileWriteFailed, "Unable to write to requested file(s)."},
    {CaptureNameFailed, "Unable to generate next Capture File Name"},
    {ConnectionLost, "Connection to the instrument lost."},
    {ReceiveOverrun,
     "Received data could not be handled in time; the connection was ended. Everything "
     "received before was kept."},
    {NoHandler, "Programming Error. No Handler!"},
}};

}  // namespace

std::string ResultMessage(int code) {
    for (const ResultRow& row : kResults) {
        if (row.code == code) {
            return row.message;
        }
    }
    return "Unknown Error";
}

}  // namespace harvold
