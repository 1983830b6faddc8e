/*
 * Answers per-model questions (name, line speed, directions, operator texts) by looking up the
 * registered profile with ProfileOf. When the id names no registered model, each answer falls back
 * to a fixed text or false. The composed messages are built from InstructionText, ReadyLine and
 * ConnectPrompt, so those fallbacks carry through into them.
 */
#include "instrument/instrument_catalogue.h"

#include "common/text_format.h"
#include "instrument/instrument_registry.h"

namespace harvold {

std::string InstrumentName(InstrumentType id) {
    const InstrumentProfile* profile = ProfileOf(id);
    return profile ? std::string(profile->name) : "UNKNOWN Instrument";
}

// Reads the line speed from whatever TraitsOf returns, which is default-constructed traits for an
// unknown id.
int LineSpeed(InstrumentType id) {
    return TraitsOf(id).lineSpeed;
}

bool SupportsTransfer(InstrumentType id) {
    const InstrumentProfile* profile = ProfileOf(id);
    return profile && profile->transfer;
}

bool SupportsLog(InstrumentType id) {
    const InstrumentProfile* profile = ProfileOf(id);
    return profile && profile->log;
}

std::optional<ConnectionMode> DirectionOnApply(InstrumentType id) {
    const InstrumentProfile* profile = ProfileOf(id);
    return profile ? profile->directionOnApply : std::nullopt;
}

std::string InstructionText(InstrumentType id) {
    const InstrumentProfile* profile = ProfileOf(id);
    return profile ? std::string(profile->instruction) : "Error in Transfer Mode";
}

// The profile's readyLine is itself the printf format, filled with the name for %s and the port
// for %d. For an unknown id such as 7 the text is "\r\nUnknown Instrument [7]".
std::string ReadyLine(InstrumentType id, const std::string& name, int port) {
    const InstrumentProfile* profile = ProfileOf(id);
    if (!profile) {
        return FormatText("\r\nUnknown Instrument [%d]", ToInt(id));
    }
    return FormatText(std::string(profile->readyLine).c_str(), name.c_str(), port);
}

std::string ConnectPrompt(InstrumentType id, ConnectionMode mode) {
    const InstrumentProfile* profile = ProfileOf(id);
    // A mode that is neither Transfer nor Log, such as one cast from another number, gets the
    // error text, and so does an unknown model.
    if (!profile || (mode != ConnectionMode::Transfer && mode != ConnectionMode::Log)) {
        return "Transfer/Log Mode Error";
    }
    return std::string(mode == ConnectionMode::Transfer ? profile->transferPrompt
                                                        : profile->logPrompt);
}

std::string IdleInstructionMessage(InstrumentType id, const std::string& name, int port) {
    return InstructionText(id) + "\r\n" + ReadyLine(id, name, port);
}

std::string ConnectionOpenMessage(InstrumentType id, const std::string& name, int port,
                                  ConnectionMode mode) {
    return FormatText("Com Port %d opened....\r\nAwaiting %s data....", port, name.c_str()) +
           "\r\n\r\n" + ConnectPrompt(id, mode);
}

// Dereferences ProfileOf without a null check and relies on RegisteredModels listing only ids that
// have a profile. List positions equal ids because the registry keeps ids consecutive from 0.
std::vector<std::string> InstrumentNames() {
    std::vector<std::string> names;
    for (const InstrumentType id : RegisteredModels()) {
        names.emplace_back(ProfileOf(id)->name);
    }
    return names;
}

}  // namespace harvold
