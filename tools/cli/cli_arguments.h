#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli_host.h"
#include "instrument/instrument_catalogue.h"
#include "settings/preference_settings.h"

// Argument handling shared by the connection commands (transfer, log,
// capture): options with and without values, the instrument and port
// arguments, and the settings a run starts from.

namespace harvold::cli {

struct OptionSpec {
    const char* name;  // "--port"
    bool takesValue;
};

struct ParsedOptions {
    std::map<std::string, std::string> values;  // flags map to ""
    bool help = false;
    std::string error;  // set on a usage error, naming the argument

    bool Has(const std::string& name) const { return values.count(name) != 0; }
    std::optional<std::string> Get(const std::string& name) const;
};

ParsedOptions ParseOptions(const std::vector<std::string>& args,
                           const std::vector<OptionSpec>& specs);

// A model id 0..5 or a display name, in any case and with or without the dash.
std::optional<InstrumentType> ParseInstrument(const std::string& text);

struct PortArgument {
    std::optional<int> comPort;  // a COM number 1..9
    std::string devicePath;      // or a device path
};
// "3" or "/dev/ttyUSB0"; nullopt for a number outside 1..9 or an empty text.
std::optional<PortArgument> ParsePort(const std::string& text);

// A whole number within lower..upper.
std::optional<int> ParseBoundedInt(const std::string& text, int lower, int upper);
// Seconds > 0, fractions allowed.
std::optional<double> ParseSeconds(const std::string& text);

// The settings file of this run: --settings when given (it must exist), else
// the program's usual one. Empty with `error` set when --settings names no file.
std::string SettingsFileFor(const std::optional<std::string>& given, std::string& error);
// "." or "dot", "," or "comma": the decimal separator; nullopt otherwise.
std::optional<char> ParseDecimal(const std::string& text);
// Tells on stderr when the settings file exists but cannot be used, why,
// and that the defaults apply.
void WarnAboutSettings(const char* command, const std::string& iniPath);
// The stored preferences, or the defaults when the file does not exist; a
// missing file is not created by a command-line run.
PreferenceSettings LoadSettingsFor(const std::string& iniPath);

// The options transfer and log share (--instrument, --port, --output, --org,
// --decimal, --settings) into config, with the settings file's values
// underneath. False with `error` naming the bad argument.
bool PrepareConnection(const ParsedOptions& options, SessionConfig& config, std::string& error);

// --quiet and --verbose, which exclude each other, into config.verbosity.
bool ApplyVerbosity(const ParsedOptions& options, SessionConfig& config, std::string& error);
// The help text of --quiet and --verbose.
extern const char* const kVerbosityHelp;

// Prints "harvold-cli COMMAND: message" and the usage; returns 2.
int UsageError(const char* command, const std::string& message, const char* usage);

}  // namespace harvold::cli
