#pragma once

#include <array>
#include <optional>

#include "instrument/instrument_catalogue.h"

// Which buttons and menu items of the main window may be used, as data: the
// engine computes it, the window (or any other host) applies it.

namespace harvold {

enum class Control : int {
    TransferButton,
    LogButton,
    StopButton,
    RecordButton,
    PauseButton,
    CommentButton,
    PreferencesMenu,
    TransferStartMenu,
    TransferStopMenu,
    LogStartMenu,
    LogStopMenu,
    CaptureMenu,
};
inline constexpr int kControlCount = 12;

// The enabled state wanted for each control; an empty entry leaves that control
// as it is.
struct ControlStates {
    std::array<std::optional<bool>, kControlCount> enabled{};

    std::optional<bool> Get(Control control) const { return enabled[static_cast<size_t>(control)]; }
    void Set(Control control, bool on) { enabled[static_cast<size_t>(control)] = on; }
    bool operator==(const ControlStates&) const = default;
};

// The states for an idle program (idle = no connection) or a running
// connection. For an instrument outside the catalogue only the capture command
// is decided. The Record, Pause and Comment buttons follow the stored logging
// option even during a Transfer.
ControlStates EnableTable(InstrumentType instrument, bool idle, ConnectionMode mode,
                          LoggingOption loggingOption);

}  // namespace harvold
