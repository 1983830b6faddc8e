/*
 * Implements the capture command. It parses the port, output file, duration and verbosity options
 * and fills a SessionConfig of kind Capture. It then hands that config to RunSession, whose result
 * becomes the exit status. Every usage problem returns through UsageError before any session
 * starts.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "cli_command.h"
#include "cli_host.h"

namespace harvold::cli {
namespace {

constexpr const char* kUsage =
    "Usage: harvold-cli capture --port N|PATH --output FILE [--duration S] [--quiet|--verbose]\n";

constexpr const char* kHelp =
    "Writes every byte that arrives on the port into FILE.cap, unchecked, until\n"
    "interrupted (Ctrl-C), SIGTERM, SIGHUP or the end of --duration (nohup is not\n"
    "needed). The line speed is that\n"
    "of the instrument last used in the settings file.\n"
    "Exit status: 0 when stopped with every byte written, 1 otherwise, 2 usage error.\n";

int RunCapture(const std::vector<std::string>& args) {
    const ParsedOptions options = ParseOptions(args, {{"--port", true},
                                                      {"--output", true},
                                                      {"--duration", true},
                                                      {"--quiet", false},
                                                      {"--verbose", false}});
    // Help is checked before the parse error, so --help prints its text even when the scan also
    // found a problem.
    if (options.help) {
        std::printf("%s%s%s", kUsage, kHelp, kVerbosityHelp);
        return 0;
    }
    if (!options.error.empty()) {
        return UsageError("capture", options.error, kUsage);
    }
    const std::optional<std::string> portText = options.Get("--port");
    const std::optional<std::string> output = options.Get("--output");
    if (!portText) {
        return UsageError("capture", "--port is required", kUsage);
    }
    if (!output || output->empty()) {
        return UsageError("capture", "--output is required", kUsage);
    }
    const std::optional<PortArgument> port = ParsePort(*portText);
    if (!port) {
        return UsageError(
            "capture", "--port: '" + *portText + "' is neither a COM number 1..9 nor a device path",
            kUsage);
    }
    SessionConfig config;
    config.kind = SessionKind::Capture;
    config.command = "capture";
    std::string error;
    if (!ApplyVerbosity(options, config, error)) {
        return UsageError("capture", error, kUsage);
    }
    // This command has no --settings option, so the file is chosen from the current settings
    // location and the error text is not used.
    config.iniPath = SettingsFileFor(std::nullopt, error);
    WarnAboutSettings("capture", config.iniPath);
    config.settings = LoadSettingsFor(config.iniPath);
    // A COM number overrides the port from the settings file. A device path leaves comPort as
    // loaded and travels in devicePath instead.
    if (port->comPort) {
        config.settings.comPort = *port->comPort;
    }
    config.devicePath = port->devicePath;
    config.output = *output;
    if (const std::optional<std::string> duration = options.Get("--duration")) {
        const std::optional<double> seconds = ParseSeconds(*duration);
        if (!seconds) {
            return UsageError("capture", "--duration: give a number of seconds above 0", kUsage);
        }
        // Seconds become whole milliseconds rounded to the nearest: 1.2345 s gives 1234.5 + 0.5 =
        // 1235.0, which truncates to 1235 ms.
        config.duration = std::chrono::milliseconds(static_cast<long long>(*seconds * 1000 + 0.5));
    }
    return RunSession(config);
}

}  // namespace

HARVOLD_CLI_COMMAND("capture",
                    "--port N|PATH --output FILE [--duration S]  capture raw bytes unchecked",
                    &RunCapture)

}  // namespace harvold::cli
