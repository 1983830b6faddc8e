#pragma once

#include <optional>
#include <string>
#include <vector>

// The six instrument models and the facts that are fixed per model and are not
// record formats: names, directions, line speeds and the operator texts.

namespace harvold {

// Stored in the settings file; the list position in every instrument list.
using InstrumentType = int;

inline constexpr InstrumentType kKolva3 = 0;
inline constexpr InstrumentType kMab6 = 1;
inline constexpr InstrumentType kWid7 = 2;
inline constexpr InstrumentType kVoq = 3;
inline constexpr InstrumentType kLun3 = 4;
inline constexpr InstrumentType kDyk2 = 5;
inline constexpr int kInstrumentCount = 6;

enum ConnectionMode : int { Transfer = 0, Log = 1 };

enum LoggingOption : int { ViewOnly = 0, AutoLogging = 1, ManualLogging = 2, CaptureAll = 3 };

bool IsKnownInstrument(InstrumentType id);

// "UNKNOWN Instrument" for an id outside 0..5.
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

// The six display names in id order, so that a list position equals the id.
std::vector<std::string> InstrumentNames();

}  // namespace harvold
