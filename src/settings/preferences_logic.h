#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "instrument/instrument_catalogue.h"
#include "serial/port_names.h"
#include "settings/preference_settings.h"

// What the Preferences dialog decides: which logging fields may be edited, which
// numbers are accepted and with what message, what switching the instrument
// does to the settings file, and how the serial devices are offered and pinned. The
// dialog shows this state and forwards the user's actions.

namespace harvold {

enum class NumberField { Interval, Frequency, RecordsPerBlock };

// The fields in the order the dialog checks them.
inline constexpr NumberField kNumberFields[] = {NumberField::Interval, NumberField::Frequency,
                                                NumberField::RecordsPerBlock};

// The field's refusal, with its bounds filled in.
std::string NumberFieldMessage(NumberField field);

struct LoggingControls {
    bool interval = false;
    bool recordingBlocks = false;
    bool frequency = false;
    bool recordsPerBlock = false;

    bool operator==(const LoggingControls&) const = default;
    bool Enabled(NumberField field) const;
};

// Logging is only possible with instruments that transmit live records; the block
// fields matter only while recording blocks are on.
LoggingControls LoggingControlsFor(InstrumentType instrument, bool recordingBlocks);

std::string PreferencesTitle(InstrumentType instrument);

struct PortChoice {
    // What is stored and opened, e.g. /dev/serial/by-id/usb-...-if00-port0.
    std::string path;
    // UTF-8: device names and descriptions come from the system as they are.
    std::string text;
};

// "<path> \u2014 <description>", the bare path without a description, or
// "<path> \u2014 not present" for a stored path with no device behind it.
std::string PortItemText(const std::string& path, const std::string& description, bool present);
// The serial devices present (stable by-id names first, with the adapter's
// maker and product, then USB and ACM adapters, then the UARTs that answer);
// `current` comes first, marked, when no device stands behind it.
std::vector<PortChoice> PortChoices(const std::string& current, const SystemRoots& roots = {});
// Why `path` cannot be a serial port (nothing there, not a device), with the
// system's reason; nullopt when a device node is there.
std::optional<std::string> PortPathProblem(const std::string& path);

// Shown when the settings could not be written (read-only file or directory, disk full):
// the values still apply to this session, and the user learns they will not last.
std::string SettingsNotSavedMessage(const std::string& iniPath);

// Where the focus went when a number field lost it.
enum class FocusTarget { CancelButton, OkButton, Other };

class PreferencesLogic {
  public:
    // Reloads the record from its settings file, as the dialog does on opening, and
    // offers the serial devices found under `roots`.
    explicit PreferencesLogic(const PreferenceSettings& settings, const SystemRoots& roots = {});

    const PreferenceSettings& settings() const { return settings_; }
    bool dirty() const { return settings_.dirty; }

    std::string Title() const { return PreferencesTitle(settings_.instrument); }
    LoggingControls Controls() const;

    // The devices to offer, and the one the settings' COM number stands for now.
    const std::vector<PortChoice>& Ports() const { return ports_; }
    const std::string& PortPath() const { return portPath_; }
    // Lists the devices afresh (an adapter was plugged in or out).
    void RefreshPorts();
    // The port chosen or typed; stored on Save as the device of the
    // settings' COM number, which the command-line program reads too.
    void SetPortPath(const std::string& path);

    void SetSaveOrgFile(bool on);
    void SetResumeLogging(bool on);
    void SelectDecimalSeparator(int position);
    void SetRecordingBlocks(bool on);
    // Saves the settings shown so far, whatever the dialog's later outcome, then loads
    // the new instrument's own settings. False when that save failed.
    bool SelectInstrument(int position);

    GraphOptions GraphOptionsToEdit() const { return settings_.CurrentGraphOptions(); }
    // The values of an accepted and changed graph options run.
    void ApplyGraphOptions(const GraphOptions& edited);

    // "%d" of the stored value: what the edit shows, and gets back after a refusal.
    std::string NumberText(NumberField field) const;
    // Stores the typed text when it is a whole number in the field's range.
    bool CommitNumber(NumberField field, const std::string& text);
    // Checks the editable fields in order; the first refused one, or nullopt when all
    // are stored. A disabled field keeps its stored value unchecked: the settings file
    // accepts values the dialog does not, and a field the user cannot edit must never
    // keep the dialog from closing.
    std::optional<NumberField> CommitNumbers(const std::map<NumberField, std::string>& texts);

    // A field that loses the focus is checked at once, except when the user is leaving
    // through Cancel (nothing is kept) or OK (which checks every field itself), and
    // while OK's own checks run.
    bool CheckOnFocusLoss(FocusTarget target) const;
    void SetValidating(bool validating) { validating_ = validating; }

    // Writes the settings and the serial port the user chose. False when the file could
    // not be written.
    bool Save();

  private:
    int& Number(NumberField field);

    PreferenceSettings settings_;
    SystemRoots roots_;
    std::vector<PortChoice> ports_;
    std::string portPath_;
    // The device chosen in this run, pinned to the COM number on save.
    std::optional<std::string> pinDevice_;
    bool validating_ = false;
};

}  // namespace harvold
