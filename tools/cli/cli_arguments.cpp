/*
 * Holds the argument handling shared by the harvold-cli commands. ParseOptions turns the scanned
 * arguments into a name-to-value map plus one error text. The Parse helpers check single values
 * such as instrument, port, integer, seconds and decimal separator. PrepareConnection chains these
 * for commands that need an instrument and port: it loads the settings file and then lays the
 * command-line values over it. ApplyVerbosity and UsageError give every command the same verbosity
 * flags and exit status 2 for usage mistakes.
 */
#include "cli_arguments.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "common/ini_file.h"
#include "common/numbers.h"
#include "common/paths.h"
#include "common/text_escape.h"
#include "export_progress_bar.h"
#include "instrument/instrument_registry.h"
#include "options.h"
#include "settings/settings_location.h"

namespace harvold::cli {
namespace {

// Uppercases the text and drops hyphens so names compare loosely: "wid-7" and "WID7" both become
// "WID7".
std::string Canonical(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != '-') {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> ParsedOptions::Get(const std::string& name) const {
    const auto found = values.find(name);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args,
                           const std::vector<OptionSpec>& specs) {
    ParsedOptions parsed;
    // The first callback tells the scanner whether a known option takes a value, or gives nullopt
    // for an unknown one. The second callback stores each option, with flags stored as an empty
    // string. A repeated option keeps its last value.
    const tools::OptionScan scan = tools::ScanOptions(
        args,
        [&](const std::string& name) -> std::optional<bool> {
            const auto option = std::find_if(specs.begin(), specs.end(),
                                             [&](const OptionSpec& s) { return name == s.name; });
            return option == specs.end() ? std::nullopt : std::optional<bool>(option->takesValue);
        },
        [&](const std::string& name, const std::optional<std::string>& value) {
            parsed.values[name] = value.value_or("");
            return true;
        },
        false);
    parsed.help = scan.help;
    const std::string& name = scan.name;
    switch (scan.problem) {
        case tools::OptionProblem::None:
            break;
        case tools::OptionProblem::Unknown:
            // A name that starts with '-' was an unknown option; anything else was a stray
            // positional argument.
            parsed.error = name.starts_with("-") ? "unknown option '" + name + "'"
                                                 : "unexpected argument '" + name + "'";
            break;
        case tools::OptionProblem::NeedsValue:
            parsed.error = "option '" + name + "' needs a value";
            break;
        case tools::OptionProblem::TakesNoValue:
            parsed.error = "option '" + name + "' takes no value";
            break;
    }
    return parsed;
}

std::optional<InstrumentType> ParseInstrument(const std::string& text) {
    // A single digit is always treated as an instrument id and is never matched against names.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
        return InstrumentFromNumber(text[0] - '0');
    }
    for (const InstrumentType id : RegisteredModels()) {
        // Both sides are canonicalised, so case and hyphens do not matter, and an empty text never
        // matches.
        if (!text.empty() && Canonical(text) == Canonical(InstrumentName(id))) {
            return id;
        }
    }
    return std::nullopt;
}

std::optional<PortArgument> ParsePort(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // An all-digit text must be a COM number from 1 to 9. So "0" or "12" fails instead of falling
    // through to a device path, while any other text is used as a path unchanged.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const std::optional<int> number = ParseBoundedInt(text, 1, 9);
        if (!number) {
            return std::nullopt;
        }
        return PortArgument{number, ""};
    }
    return PortArgument{std::nullopt, text};
}

std::optional<int> ParseBoundedInt(const std::string& text, int lower, int upper) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // More than nine digits is rejected before ParseInt so the value cannot overflow int: nine
    // digits reach at most 999999999, which is below 2147483647.
    if (text.size() > 9) {
        return std::nullopt;
    }
    const int value = ParseInt(text);
    if (value < lower || value > upper) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseSeconds(const std::string& text) {
    return tools::ParseSeconds(text, 1e9, false);
}

// A given file must exist; if it does not, an empty path is returned with error set. Without a
// given file, the path comes from the current settings location and error is left unchanged.
std::string SettingsFileFor(const std::optional<std::string>& given, std::string& error) {
    if (given) {
        if (!FileExists(*given, false)) {
            error = "settings file '" + *given + "' does not exist";
            return "";
        }
        return *given;
    }
    return ChooseSettingsPath(CurrentSettingsLocationInputs());
}

std::optional<char> ParseDecimal(const std::string& text) {
    if (text == "." || text == "dot") {
        return '.';
    }
    if (text == "," || text == "comma") {
        return ',';
    }
    return std::nullopt;
}

void WarnAboutSettings(const char* command, const std::string& iniPath) {
    // An empty or missing settings file has nothing to warn about.
    if (iniPath.empty() || !FileExists(iniPath, false)) {
        return;
    }
    const std::string warning = IniFile::Load(iniPath).LoadWarning();
    if (!warning.empty()) {
        std::fprintf(stderr, "harvold-cli %s: warning: %s\n", command,
                     WithNewlines(EscapeControls(warning, '\r')).c_str());
    }
}

PreferenceSettings LoadSettingsFor(const std::string& iniPath) {
    PreferenceSettings settings;
    // Without the file, the defaults of a fresh PreferenceSettings are used.
    if (FileExists(iniPath, false)) {
        settings.LoadPreferences(iniPath);
    }
    return settings;
}

bool PrepareConnection(const ParsedOptions& options, SessionConfig& config, std::string& error) {
    const std::optional<std::string> instrumentText = options.Get("--instrument");
    if (!instrumentText) {
        error = "--instrument is required";
        return false;
    }
    const std::optional<InstrumentType> instrument = ParseInstrument(*instrumentText);
    if (!instrument) {
        error = "--instrument: unknown instrument '" + *instrumentText +
                "' (give a name such as WID-7, or an id 0..5)";
        return false;
    }
    // Transfer sessions need transfer support, and every other kind needs log support.
    const bool supported = config.kind == SessionKind::Transfer ? SupportsTransfer(*instrument)
                                                                : SupportsLog(*instrument);
    if (!supported) {
        error = "--instrument: the " + InstrumentName(*instrument) + " cannot " +
                (config.kind == SessionKind::Transfer ? "transfer" : "log");
        return false;
    }
    const std::optional<std::string> portText = options.Get("--port");
    if (!portText) {
        error = "--port is required";
        return false;
    }
    const std::optional<PortArgument> port = ParsePort(*portText);
    if (!port) {
        error = "--port: '" + *portText + "' is neither a COM number 1..9 nor a device path";
        return false;
    }
    std::optional<char> decimalChar;
    if (const std::optional<std::string> decimal = options.Get("--decimal")) {
        decimalChar = ParseDecimal(*decimal);
        if (!decimalChar) {
            error = "--decimal: give . (or dot) or , (or comma)";
            return false;
        }
    }
    // The settings file is looked at only after the instrument, port and decimal checks have
    // passed, so those errors are reported first.
    config.iniPath = SettingsFileFor(options.Get("--settings"), error);
    if (config.iniPath.empty()) {
        error = "--settings: " + error;
        return false;
    }
    WarnAboutSettings(config.command, config.iniPath);
    config.settings = LoadSettingsFor(config.iniPath);
    // Command-line values are applied after loading, so they override what the settings file
    // holds.
    config.settings.instrument = *instrument;
    if (port->comPort) {
        config.settings.comPort = *port->comPort;
    }
    config.devicePath = port->devicePath;
    if (decimalChar) {
        // A comma selects separator index 1 and a dot selects index 0.
        config.settings.SetDecimalSepIndex(*decimalChar == ',' ? 1 : 0);
    }
    if (const std::optional<std::string> output = options.Get("--output")) {
        if (output->empty()) {
            error = "--output: the file name is empty";
            return false;
        }
        config.output = *output;
    }
    if (const std::optional<std::string> org = options.Get("--org")) {
        if (org->empty()) {
            error = "--org: the file name is empty";
            return false;
        }
        config.org = *org;
        // Giving --org also turns saveOrgFile on, whatever the settings file says.
        config.settings.saveOrgFile = 1;
    }
    return true;
}

const char* const kVerbosityHelp =
    "On a terminal one status line is updated in place; on a pipe, a file or the journal\n"
    "the messages come with one summary line a minute instead.\n"
    "  --quiet     only failures and the end of the run\n"
    "  --verbose   every status change on a line of its own\n";

bool ApplyVerbosity(const ParsedOptions& options, SessionConfig& config, std::string& error) {
    // Both flags together are a usage error. With neither flag, config.verbosity keeps the value
    // it already had.
    if (options.Has("--quiet") && options.Has("--verbose")) {
        error = "--quiet and --verbose exclude each other";
        return false;
    }
    if (options.Has("--quiet")) {
        config.verbosity = Verbosity::Quiet;
    }
    if (options.Has("--verbose")) {
        config.verbosity = Verbosity::Verbose;
    }
    return true;
}

int UsageError(const char* command, const std::string& message, const char* usage) {
    // The message is followed by the usage text, and 2 is the exit status the commands use for
    // usage errors.
    std::fprintf(stderr, "harvold-cli %s: %s\n%s", command, message.c_str(), usage);
    return 2;
}

}  // namespace harvold::cli
