#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The six instrument models and the facts that are fixed per model and are not
// record formats: names, directions, line speeds and the operator texts.

namespace harvold {

// Stored in the settings file and in data files as its number; the list position
// in every instrument list. The six built-in models have names here; further
// models are registered with their profile (instrument_registry.h). Other
// numbers come from files and command lines; they stay representable as
// unknown ids (see IsKnownInstrument).
enum class InstrumentType : int { Kolva3 = 0, Mab6 = 1, Wid7 = 2, Voq = 3, Lun3 = 4, Dyk2 = 5 };

inline constexpr InstrumentType kKolva3 = InstrumentType::Kolva3;
inline constexpr InstrumentType kMab6 = InstrumentType::Mab6;
inline constexpr InstrumentType kWid7 = InstrumentType::Wid7;
inline constexpr InstrumentType kVoq = InstrumentType::Voq;
inline constexpr InstrumentType kLun3 = InstrumentType::Lun3;
inline constexpr InstrumentType kDyk2 = InstrumentType::Dyk2;
inline constexpr int kInstrumentCount = 6;

// The six built-in models in id order.
inline constexpr std::array<InstrumentType, kInstrumentCount> kAllInstruments{
    kKolva3, kMab6, kWid7, kVoq, kLun3, kDyk2};

// The model taken until the user picks one: the first run's question, the
// settings' first value and the engine's state before any model is applied.
inline constexpr InstrumentType kDefaultInstrument = kKolva3;

// Held before any instrument is known.
inline constexpr InstrumentType kNoInstrument = static_cast<InstrumentType>(-1);

constexpr int ToInt(InstrumentType id) {
    return static_cast<int>(id);
}

// A registered model (the six built-in ones and any registered since).
bool IsKnownInstrument(InstrumentType id);

// The row of a built-in model in a table in model order.
constexpr std::size_t ModelIndex(InstrumentType id) {
    return static_cast<std::size_t>(id);
}

// The model a stored or typed number names; nullopt when none is registered
// under it.
std::optional<InstrumentType> InstrumentFromNumber(int number);

// The direction of a connection. Transfer is 0 and Log 1 wherever a number
// stands for it (the log flag of the record parsers and labels).
enum class ConnectionMode : int { Transfer = 0, Log = 1 };

// What a Log keeps; the numbers are the order of the logging option dialog.
enum class LoggingOption : int { ViewOnly = 0, AutoLogging = 1, ManualLogging = 2, CaptureAll = 3 };

constexpr int ToInt(ConnectionMode mode) {
    return static_cast<int>(mode);
}
constexpr int ToInt(LoggingOption option) {
    return static_cast<int>(option);
}

// "UNKNOWN Instrument" for an id no model is registered under.
std::string InstrumentName(InstrumentType id);
// Bit/s; 9600 for unknown ids.
int LineSpeed(InstrumentType id);
bool SupportsTransfer(InstrumentType id);
bool SupportsLog(InstrumentType id);
// The direction forced when the instrument is applied; nullopt leaves it unchanged.
std::optional<ConnectionMode> DirectionOnApply(InstrumentType id);

std::string InstructionText(InstrumentType id);
std::string ReadyLine(InstrumentType id, const std::string& name, int port);
std::string ConnectPrompt(InstrumentType id, ConnectionMode mode);

// Shown while idle: instruction, a line break, the ready line.
std::string IdleInstructionMessage(InstrumentType id, const std::string& name, int port);
// Shown when a connection has opened.
std::string ConnectionOpenMessage(InstrumentType id, const std::string& name, int port,
                                  ConnectionMode mode);

// The registered models' display names in id order, so that a list position
// equals the id.
std::vector<std::string> InstrumentNames();

}  // namespace harvold
