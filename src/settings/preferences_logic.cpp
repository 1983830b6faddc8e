/*
 * Holds the Preferences dialog's decisions apart from its widgets. A rule table gives the three
 * logging number fields their bounds, refusal texts and storage, and free functions build and
 * check the serial port list. PreferencesLogic works on its own copy of the settings, reloaded
 * from the settings file when it is built, and most setters mark it dirty only on a real change. A
 * port chosen in this run is kept in pinDevice_ and written by Save. SelectInstrument saves before
 * it switches.
 */
#include "settings/preferences_logic.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/file_io.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "common/text_format.h"

namespace harvold {
namespace {

// One number field's storage and limits; message holds two %d placeholders that receive lowest and
// then highest.
struct NumberFieldRule {
    NumberField field;
    int PreferenceSettings::*value;
    int lowest;
    int highest;
    const char* message;
};

// The file accepts up to 32000 records per block; the dialog offers at most 1000.
constexpr std::array<NumberFieldRule, 3> kNumberFieldRules = {{
    {NumberField::Interval, &PreferenceSettings::interval, 2, 32000,
     "Interval Error\r\nInterval must be between %d and %d."},
    {NumberField::Frequency, &PreferenceSettings::frequency, 2, 32000,
     "Frequency Error\r\nFrequency must be between %d and %d."},
    {NumberField::RecordsPerBlock, &PreferenceSettings::recordsPerBlock, 1, 1000,
     "Recording Blocks Error\r\nNumber of records per block must be between %d and %d."},
}};

// A value that matches no rule falls back to the first one, the Interval rule.
const NumberFieldRule& RuleFor(NumberField field) {
    for (const NumberFieldRule& rule : kNumberFieldRules) {
        if (rule.field == field) {
            return rule;
        }
    }
    return kNumberFieldRules[0];
}

// "—" in UTF-8: the list text is for the widget, never for a file.
constexpr const char* kDash = "\xE2\x80\x94";

// The listed device that `device` names, by path or by where it leads.
const SerialDevice* FindDevice(const std::string& device,
                               const std::vector<SerialDevice>& present) {
    // Resolved once; when this fails, only an exact path match can succeed.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(device, error);
    for (const SerialDevice& candidate : present) {
        // An exact spelling needs no filesystem access; otherwise both sides are resolved, so a
        // by-id link matches the entry listed as the device node it leads to.
        if (candidate.path == device) {
            return &candidate;
        }
        std::error_code candidateError;
        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(candidate.path, candidateError);
        if (!error && !candidateError && resolved == target) {
            return &candidate;
        }
    }
    return nullptr;
}

}  // namespace

// For RecordsPerBlock this gives "Recording Blocks Error\r\nNumber of records per block must be
// between 1 and 1000."
std::string NumberFieldMessage(NumberField field) {
    const NumberFieldRule& rule = RuleFor(field);
    return FormatText(rule.message, rule.lowest, rule.highest);
}

bool LoggingControls::Enabled(NumberField field) const {
    switch (field) {
        case NumberField::Interval:
            return interval;
        case NumberField::Frequency:
            return frequency;
        case NumberField::RecordsPerBlock:
            return recordsPerBlock;
    }
    return false;
}

LoggingControls LoggingControlsFor(InstrumentType instrument, bool recordingBlocks) {
    LoggingControls controls;
    if (!SupportsLog(instrument)) {
        return controls;
    }
    controls.interval = true;
    controls.recordingBlocks = true;
    // With recording blocks off, Frequency and RecordsPerBlock stay disabled, so CommitNumbers
    // neither checks nor stores them.
    controls.frequency = recordingBlocks;
    controls.recordsPerBlock = recordingBlocks;
    return controls;
}

std::string PreferencesTitle(InstrumentType instrument) {
    return FormatText("Preferences for %s", InstrumentName(instrument).c_str());
}

std::string SettingsNotSavedMessage(const std::string& iniPath) {
    return FormatText("Unable to save the settings to\r\n'%s'", iniPath.c_str());
}

std::string PortItemText(const std::string& path, const std::string& description, bool present) {
    if (!present) {
        return path + " " + kDash + " not present";
    }
    // ("/dev/ttyUSB0", "USB serial", true) gives "/dev/ttyUSB0 — USB serial"; an empty description
    // leaves just "/dev/ttyUSB0".
    return description.empty() ? path : path + " " + kDash + " " + description;
}

std::vector<PortChoice> PortChoices(const std::string& current, const SystemRoots& roots) {
    const std::vector<SerialDevice> present = ListSerialDevices(roots);
    std::vector<PortChoice> choices;
    // A stored path outside the list: a pseudo-terminal, or an adapter now unplugged.
    if (!current.empty() && FindDevice(current, present) == nullptr) {
        // The stored path comes first so the selection can show it; it reads "not present" only
        // when PortPathProblem finds no character device there, so an existing pseudo-terminal is
        // listed plainly.
        choices.push_back({current, PortItemText(current, "", !PortPathProblem(current))});
    }
    for (const SerialDevice& device : present) {
        choices.push_back({device.path, PortItemText(device.path, device.description, true)});
    }
    return choices;
}

std::optional<std::string> PortPathProblem(const std::string& path) {
    if (path.empty()) {
        return std::string("No serial port is chosen.");
    }
    struct stat status {};
    // stat follows links, so a by-id name is judged by the device it leads to.
    if (stat(path.c_str(), &status) != 0) {
        return FormatText("There is no serial device at %s: %s", path.c_str(),
                          ErrorText(errno).c_str());
    }
    if (!S_ISCHR(status.st_mode)) {
        return FormatText("%s is no serial device: it is not a character device.", path.c_str());
    }
    return std::nullopt;
}

PreferencesLogic::PreferencesLogic(const PreferenceSettings& settings, const SystemRoots& roots)
    : settings_(settings), roots_(roots) {
    // Cleared first so a flag carried in by the caller does not count as a change made in this
    // dialog.
    settings_.dirty = false;
    // Reloaded before the port lookup, so the COM number mapped below is the one in the file.
    settings_.LoadPreferences(settings.iniPath);
    portPath_ = PortDevicePath(settings_.comPort, ReadPinnedPorts(IniFile::Load(settings_.iniPath)),
                               roots_);
    // Needs portPath_ already set, so that a stored device that is absent still appears in the
    // list.
    RefreshPorts();
}

void PreferencesLogic::RefreshPorts() {
    ports_ = PortChoices(portPath_, roots_);
}

void PreferencesLogic::SetPortPath(const std::string& path) {
    // Choosing the current path again neither pins it nor marks the settings dirty.
    if (path == portPath_) {
        return;
    }
    portPath_ = path;
    // Only a path chosen through this call is pinned on Save; the constructor leaves it empty.
    pinDevice_ = path;
    settings_.dirty = true;
}

LoggingControls PreferencesLogic::Controls() const {
    return LoggingControlsFor(settings_.instrument, settings_.recordingBlocks == 1);
}

void PreferencesLogic::SetSaveOrgFile(bool on) {
    const int value = on ? 1 : 0;
    if (value != settings_.saveOrgFile) {
        settings_.saveOrgFile = value;
        settings_.dirty = true;
    }
}

void PreferencesLogic::SetResumeLogging(bool on) {
    const int value = on ? 1 : 0;
    if (value != settings_.resumeLogging) {
        settings_.resumeLogging = value;
        settings_.dirty = true;
    }
}

void PreferencesLogic::SelectDecimalSeparator(int position) {
    // Only positions 0 and 1 exist; anything else, or the current position, changes nothing.
    if (position < 0 || position > 1 || position == settings_.decimalSepIndex) {
        return;
    }
    settings_.SetDecimalSepIndex(position);
    settings_.dirty = true;
}

void PreferencesLogic::SetRecordingBlocks(bool on) {
    const int value = on ? 1 : 0;
    if (value != settings_.recordingBlocks) {
        settings_.recordingBlocks = value;
        settings_.dirty = true;
    }
}

bool PreferencesLogic::SelectInstrument(int position) {
    // The save runs before the position is checked, so even an invalid position or the current
    // instrument writes the settings.
    const bool saved = Save();
    const std::optional<InstrumentType> chosen = InstrumentFromNumber(position);
    if (!chosen || *chosen == settings_.instrument) {
        return saved;
    }
    settings_.instrument = *chosen;
    // Asked before the read, which writes the section's repaired values back.
    const bool known = settings_.InstrumentSectionExists(*chosen);
    settings_.ReadInstrumentSettings(*chosen);
    if (known) {
        // An existing section supplies graph variables for the current probe; a new instrument
        // gets the defaults.
        settings_.ReadGraphVariables(*chosen, settings_.probe);
    } else {
        settings_.ApplyDefaultGraphVariables();
    }
    settings_.dirty = true;
    return saved;
}

// Nothing is compared: any accepted run marks the settings dirty.
void PreferencesLogic::ApplyGraphOptions(const GraphOptions& edited) {
    settings_.probe = edited.probe;
    settings_.analyserRange = edited.analyserRange;
    settings_.graphVar = edited.graphVar;
    settings_.plotSpan = edited.plotSpan;
    settings_.dirty = true;
}

int& PreferencesLogic::Number(NumberField field) {
    // The rule's pointer-to-member decides which setting a field edits.
    return settings_.*RuleFor(field).value;
}

std::string PreferencesLogic::NumberText(NumberField field) const {
    return FormatText("%d", settings_.*RuleFor(field).value);
}

bool PreferencesLogic::CommitNumber(NumberField field, const std::string& text) {
    const NumberFieldRule& rule = RuleFor(field);
    int value = 0;
    // A refusal leaves the stored value as it was, so NumberText still gives the last accepted
    // number.
    if (ValidateInt(text, rule.highest, rule.lowest, rule.message, 0, &value, {}) != kNumberValid) {
        return false;
    }
    int& stored = Number(field);
    if (value != stored) {
        stored = value;
        settings_.dirty = true;
    }
    return true;
}

std::optional<NumberField> PreferencesLogic::CommitNumbers(
    const std::map<NumberField, std::string>& texts) {
    const LoggingControls controls = Controls();
    // Fields go in kNumberFields order, and the first refusal stops the loop with the fields
    // before it already stored; skipped fields and those missing from texts keep their values.
    for (NumberField field : kNumberFields) {
        const auto text = texts.find(field);
        if (!controls.Enabled(field) || text == texts.end()) {
            continue;
        }
        if (!CommitNumber(field, text->second)) {
            return field;
        }
    }
    return std::nullopt;
}

bool PreferencesLogic::CheckOnFocusLoss(FocusTarget target) const {
    // While validating_ is set, focus moves caused by OK's own checks start no second check.
    return !validating_ && target == FocusTarget::Other;
}

bool PreferencesLogic::Save() {
    bool saved = settings_.SavePreferences() == 1;
    // The file is reloaded after the settings are written, so the pin is added to what was just
    // saved. With && a failed pin write skips SaveIfModified, and any failed step makes the result
    // false.
    if (pinDevice_ && !pinDevice_->empty()) {
        IniFile ini = IniFile::Load(settings_.iniPath);
        saved =
            WritePinnedPort(ini, settings_.comPort, *pinDevice_) && ini.SaveIfModified() && saved;
    }
    return saved;
}

}  // namespace harvold
