#include "instrument/instrument_catalogue.h"

#include <array>

#include "common/text_format.h"
#include "instrument/instrument_traits.h"

namespace harvold {
namespace {

struct InstrumentRow {
    const char* name;
    bool transfer;
    bool log;
    std::optional<ConnectionMode> directionOnApply;
    const char* instruction;
    const char* readyLine;
    const char* transferPrompt;
    const char* logPrompt;
};

constexpr const char* kReadyTransfer =
    "\r\nReady to connect to %s on ComPort %d\r\n\r\n\tSelect Transfer to begin.";
constexpr const char* kReadyLog =
    "\r\nReady to connect to %s on ComPort %d\r\n\r\n\tSelect Log to begin.";
constexpr const char* kReadyBoth =
    "\r\nReady to connect to %s on ComPort %d\r\n\r\n\tSelect Transfer or Log to begin.";

// Rows in id order: the id is the index.
const auto kInstruments = std::to_array<InstrumentRow>({
    {"KOLVA-3", true, false, ConnectionMode::Transfer,
     "Restart KOLVA-3  with RS232 cable removed\r\nConnect cable when in <DMP> menu.",
     kReadyTransfer, "On KOLVA-3 begin transfer...", "Cannot log KOLVA-3 Data."},
    {"MAB-6", true, true, std::nullopt,
     "To Transfer\r\n\tEnsure that MAB-6 is in Dump Menu ...\r\nTo Log\r\n\tEnsure that MAB-6 is "
     "in Record Mode ...\r\n",
     kReadyBoth, "On MAB-6 begin transfer...", "On MAB-6 enter Record Mode"},
    {"WID-7", true, true, std::nullopt,
     "To Transfer\r\n\tEnsure that WID-7 is in Dump Menu ...\r\nTo Log\r\n\tEnsure that WID-7 is "
     "in Record Mode ...\r\n",
     kReadyBoth, "On WID-7 begin transfer...", "On WID-7 enter Record Mode"},
    {"VOQ", true, true, ConnectionMode::Transfer,
     "To Transfer\r\n\tEnsure that VOQ is in Dump Menu ...\r\n\r\nTo Log\r\n\tEnsure that VOQ is "
     "in Record Mode\r\n",
     kReadyBoth, "On VOQ begin transfer...", "On VOQ enter Record Mode"},
    {"LUN-3", false, true, ConnectionMode::Log, "Connect LUN-3 to RS232", kReadyLog,
     "Cannot Transfer from LUN-3.", "Awaiting LUN-3 Data"},
    {"DYK-2", true, true, std::nullopt,
     "To Transfer\r\n\tEnsure that DYK-2 is in Dump Menu ...\r\nTo Log\r\n\tEnsure that DYK-2 is "
     "in Record Mode ...\r\n",
     kReadyBoth, "On DYK-2 begin transfer...", "On DYK-2 enter Record Mode"},
});
static_assert(std::tuple_size_v<decltype(kInstruments)> == kInstrumentCount);

const InstrumentRow* Row(InstrumentType id) {
    return IsKnownInstrument(id) ? &kInstruments[ModelIndex(id)] : nullptr;
}

}  // namespace

std::string InstrumentName(InstrumentType id) {
    const InstrumentRow* row = Row(id);
    return row ? row->name : "UNKNOWN Instrument";
}

int LineSpeed(InstrumentType id) {
    return TraitsOf(id).lineSpeed;
}

bool SupportsTransfer(InstrumentType id) {
    const InstrumentRow* row = Row(id);
    return row && row->transfer;
}

bool SupportsLog(InstrumentType id) {
    const InstrumentRow* row = Row(id);
    return row && row->log;
}

std::optional<ConnectionMode> DirectionOnApply(InstrumentType id) {
    const InstrumentRow* row = Row(id);
    return row ? row->directionOnApply : std::nullopt;
}

std::string InstructionText(InstrumentType id) {
    const InstrumentRow* row = Row(id);
    return row ? row->instruction : "Error in Transfer Mode";
}

std::string ReadyLine(InstrumentType id, const std::string& name, int port) {
    const InstrumentRow* row = Row(id);
    if (!row) {
        return FormatText("\r\nUnknown Instrument [%d]", ToInt(id));
    }
    return FormatText(row->readyLine, name.c_str(), port);
}

std::string ConnectPrompt(InstrumentType id, ConnectionMode mode) {
    const InstrumentRow* row = Row(id);
    if (!row || (mode != ConnectionMode::Transfer && mode != ConnectionMode::Log)) {
        return "Transfer/Log Mode Error";
    }
    return mode == ConnectionMode::Transfer ? row->transferPrompt : row->logPrompt;
}

std::string IdleInstructionMessage(InstrumentType id, const std::string& name, int port) {
    return InstructionText(id) + "\r\n" + ReadyLine(id, name, port);
}

std::string ConnectionOpenMessage(InstrumentType id, const std::string& name, int port,
                                  ConnectionMode mode) {
    return FormatText("Com Port %d opened....\r\nAwaiting %s data....", port, name.c_str()) +
           "\r\n\r\n" + ConnectPrompt(id, mode);
}

std::vector<std::string> InstrumentNames() {
    std::vector<std::string> names;
    names.reserve(kInstruments.size());
    for (const InstrumentRow& row : kInstruments) {
        names.emplace_back(row.name);
    }
    return names;
}

}  // namespace harvold
