/*
 * Builds the texts the connection engine shows: the close question, port-failure details, the
 * wrong-instrument message and the completion message. The completion message is chosen from a
 * fixed table by direction, view-only option and whether the end was normal. The reason and the
 * file details are built first, then formatted into the matching row.
 */
#include "connection/connection_texts.h"

#include <array>

#include "common/file_io.h"
#include "common/text_format.h"
#include "instrument/instrument_registry.h"
#include "serial/serial_port.h"

namespace harvold {
namespace {

constexpr const char* kWrongInstrumentFormat =
    "'%s'\r\n\r\nPlease connect the %s or switch to %s Mode";

struct CompletionRow {
    ConnectionMode mode;
    bool viewOnly;
    bool completed;
    const char* first;   // %s name, then %s reason where the end was abnormal
    const char* second;  // %d records; empty for view only
};

// Every Transfer row has viewOnly false, so a Transfer with viewOnly set matches no row and gets
// only the result message.
constexpr std::array<CompletionRow, 6> kCompletions = {{
    {ConnectionMode::Transfer, false, true, "Transfer of %s Records Completed",
     "%d Record(s) Received"},
    {ConnectionMode::Transfer, false, false, "Transfer of %s Data stopped:\r\n%s",
     "Transfer terminated after %d Record(s)"},
    {ConnectionMode::Log, false, true, "Logging %s Data Completed", "%d Record(s) Logged"},
    {ConnectionMode::Log, false, false, "Logging of %s Data stopped:\r\n%s",
     "Logging terminated after %d Record(s)"},
    {ConnectionMode::Log, true, true, "Viewing %s data completed.", ""},
    {ConnectionMode::Log, true, false, "Viewing %s data terminated.\r\n%s", ""},
}};

}  // namespace

const char* CloseQuestion(ConnectionMode mode, LoggingOption option) {
    if (mode == ConnectionMode::Transfer) {
        return "Cancel Transfer?";
    }
    return option == LoggingOption::ViewOnly ? "Close Connection?" : "Stop Logging?";
}

std::string PortFailureDetail(const PortOpenResult& status, const std::string& device) {
    // An empty device path still gives a readable line rather than a bare ": ...".
    const std::string shownDevice = device.empty() ? "(no serial device)" : device;
    if (status.status == PortOpenResult::Status::AlreadyOpen) {
        return "\r\n" + shownDevice + ": the port is open already.";
    }
    return "\r\n" + OpenFailureDetail(shownDevice, status.error);
}

std::string WrongInstrumentMessage(const std::string& reason, InstrumentType instrument) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    // An instrument without a profile names kNoInstrument as the model to connect.
    const InstrumentType other = profile != nullptr ? profile->otherProbesModel : kNoInstrument;
    return FormatText(kWrongInstrumentFormat, reason.c_str(), InstrumentName(instrument).c_str(),
                      InstrumentName(other).c_str());
}

std::string CompletionMessage(const CompletionFacts& facts) {
    // A run that reached its end but whose files did not close properly counts as abnormal and
    // takes the "stopped"/"terminated" row.
    const bool normal = facts.completed && facts.filesClosed;
    std::string reason = ResultMessage(facts.result);
    const bool fileFailed = facts.result == ConnectionResult::FileOpenFailed ||
                            facts.result == ConnectionResult::FileWriteFailed;
    // The errno is reported for file open/write failures and for unclosed files. Without an errno,
    // unclosed files are named by their paths instead.
    if ((fileFailed || !facts.filesClosed) && facts.errorNumber != 0) {
        reason += "\r\n" + facts.failurePath + ": " + ErrorText(facts.errorNumber);
    } else if (!facts.filesClosed) {
        reason += "\r\n" + facts.writtenPaths;
    }
    for (const CompletionRow& row : kCompletions) {
        if (row.mode != facts.mode || row.viewOnly != facts.viewOnly || row.completed != normal) {
            continue;
        }
        // Records exclude diagnostics lines: recordCount 10 with diagnosticsCount 3 gives "7
        // Record(s) ..." followed by ", and 3 diagnostics line(s)".
        std::string message = FormatText(row.first, facts.instrumentName.c_str(), reason.c_str()) +
                              "\r\n\r\n" +
                              FormatText(row.second, facts.recordCount - facts.diagnosticsCount);
        if (facts.diagnosticsCount > 0) {
            message += FormatText(", and %d diagnostics line(s)", facts.diagnosticsCount);
        }
        // A dump that reached its end marker after a damaged record is no success.
        if (normal && facts.mode == ConnectionMode::Transfer &&
            facts.result != ConnectionResult::Success) {
            message += "\r\nWarning: " + ResultMessage(facts.result);
        }
        // Where they are; a failure to close has named the files already.
        if (facts.filesClosed && !facts.writtenPaths.empty()) {
            message += "\r\n\r\nWritten to:\r\n" + facts.writtenPaths;
        }
        return message;
    }
    // Reached only when no row matched the mode, option and end.
    return ResultMessage(facts.result);
}

}  // namespace harvold
