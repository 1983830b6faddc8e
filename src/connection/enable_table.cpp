/*
 * Computes which main-window controls may be used, from the instrument's supported directions,
 * whether a connection runs, its mode and its logging option. Each table row pairs a control with
 * one rule per combination of directions. EnableTable picks the column from SupportsTransfer and
 * SupportsLog, and Evaluate turns the rule into a bool. The capture menu is set before the
 * catalogue check, outside the table, so it is decided for every instrument.
 */
#include "connection/enable_table.h"

namespace harvold {
namespace {

enum class Rule {
    Off,
    Idle,
    NotIdle,
    // A connection runs and the logging option records.
    Recording,
    NotIdleTransfer,
    NotIdleLog,
};

// Columns by the directions a model supports: transfer only, log only, both.
struct ControlRow {
    Control control;
    Rule transferOnly;
    Rule logOnly;
    Rule both;
};

// Holds kControlCount - 1 rows: every control except CaptureMenu, which EnableTable sets itself.
constexpr std::array<ControlRow, kControlCount - 1> kRows = {{
    {Control::TransferButton, Rule::Idle, Rule::Off, Rule::Idle},
    {Control::StopButton, Rule::NotIdle, Rule::NotIdle, Rule::NotIdle},
    {Control::LogButton, Rule::Off, Rule::Idle, Rule::Idle},
    {Control::RecordButton, Rule::Off, Rule::Recording, Rule::Recording},
    {Control::PauseButton, Rule::Off, Rule::Recording, Rule::Recording},
    {Control::CommentButton, Rule::Off, Rule::Recording, Rule::Recording},
    {Control::PreferencesMenu, Rule::Idle, Rule::Idle, Rule::Idle},
    {Control::TransferStartMenu, Rule::Idle, Rule::Off, Rule::Idle},
    {Control::TransferStopMenu, Rule::NotIdle, Rule::Off, Rule::NotIdleTransfer},
    {Control::LogStartMenu, Rule::Off, Rule::Idle, Rule::Idle},
    {Control::LogStopMenu, Rule::Off, Rule::NotIdle, Rule::NotIdleLog},
}};

bool Evaluate(Rule rule, bool idle, ConnectionMode mode, LoggingOption loggingOption) {
    switch (rule) {
        case Rule::Off:
            return false;
        case Rule::Idle:
            return idle;
        case Rule::NotIdle:
            return !idle;
        case Rule::Recording:
            // The mode is not consulted, so these buttons follow the logging option during a
            // Transfer as well.
            return !idle && loggingOption != LoggingOption::ViewOnly;
        case Rule::NotIdleTransfer:
            return !idle && mode == ConnectionMode::Transfer;
        case Rule::NotIdleLog:
            return !idle && mode == ConnectionMode::Log;
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

}  // namespace

ControlStates EnableTable(InstrumentType instrument, bool idle, ConnectionMode mode,
                          LoggingOption loggingOption) {
    ControlStates states;
    states.Set(Control::CaptureMenu, idle);
    // For an unknown model the other entries stay empty (nullopt), so the host leaves those
    // controls as they are.
    if (!IsKnownInstrument(instrument)) {
        return states;
    }
    const bool transfer = SupportsTransfer(instrument);
    const bool log = SupportsLog(instrument);
    for (const ControlRow& row : kRows) {
        // For a log-only model, TransferButton gets Off (false) and LogButton gets Idle (the idle
        // flag). A model with neither direction gets Off everywhere, so all eleven controls are
        // set false rather than left empty.
        const Rule rule = transfer && log ? row.both
                          : transfer      ? row.transferOnly
                          : log           ? row.logOnly
                                          : Rule::Off;
        states.Set(row.control, Evaluate(rule, idle, mode, loggingOption));
    }
    return states;
}

}  // namespace harvold
