/*
 * Maps each ConnectionResult to its fixed operator message. A constant table holds result and
 * message pairs, and ResultMessage searches it in order.
 */
#include "instrument/connection_result.h"

#include <array>

namespace harvold {
namespace {

struct ResultRow {
    ConnectionResult result;
    const char* message;
};

// Fifteen rows, one for each enumerator of ConnectionResult. A result added to the enum without a
// row here falls through to "Unknown Error".
constexpr std::array<ResultRow, 15> kResults = {{
    {ConnectionResult::Success, "Transfer Successful."},
    {ConnectionResult::InvalidCharacters, "Invalid characters in transmission string."},
    {ConnectionResult::WrongLength, "Transmission string wrong length."},
    {ConnectionResult::WrongFormat, "Transmission string wrong format."},
    {ConnectionResult::CancelledByUser, "Canceled by user."},
    {ConnectionResult::RecordTimeout, "Timeout between records."},
    {ConnectionResult::TransmittingCurrentData, "Instrument transmitting Current Data."},
    {ConnectionResult::TransmittingRecords, "Instrument transmitting Records."},
    {ConnectionResult::PorometerMissing, "DYK-2 selected, no Porometer found."},
    {ConnectionResult::FileOpenFailed, "Unable to Open requested file(s)."},
    {ConnectionResult::FileWriteFailed, "Unable to write to requested file(s)."},
    {ConnectionResult::CaptureNameFailed, "Unable to generate next Capture File Name"},
    {ConnectionResult::ConnectionLost, "Connection to the instrument lost."},
    {ConnectionResult::ReceiveOverrun,
     "Received data could not be handled in time; the connection was ended. Everything "
     "received before was kept."},
    {ConnectionResult::NoHandler, "Programming Error. No Handler!"},
}};

}  // namespace

// Scans the table linearly, and the first row whose result equals the argument gives the message.
// For example, ConnectionResult::ConnectionLost (53) returns "Connection to the instrument lost."
std::string ResultMessage(ConnectionResult result) {
    for (const ResultRow& row : kResults) {
        if (row.result == result) {
            return row.message;
        }
    }
    // Reached for a value cast from a number that no enumerator names, such as 9 or 99.
    return "Unknown Error";
}

}  // namespace harvold
