/*
 * Implements the log command: it checks the command line, gathers it into a SessionConfig and
 * hands that to RunSession, which does the logging and whose result is the exit status.
 * ParseOptions reads the raw arguments. The option word, then PrepareConnection, ApplySchedule and
 * ApplyVerbosity fill the config in turn, and the first error any of them reports ends the command
 * with a usage error. The last checks tie the options together: view-only takes no output files,
 * every other mode needs one, and the status file and duration are validated at the end.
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
    "Usage: harvold-cli log --instrument NAME|ID --port N|PATH --option view|auto|manual|all\n"
    "                       [--output FILE] [--org FILE] [--decimal .|,] [--interval S]\n"
    "                       [--blocks --frequency S --per-block N | --no-blocks]\n"
    "                       [--duration S] [--reconnect] [--settings INI]\n"
    "                       [--status-file PATH] [--quiet|--verbose]\n";

constexpr const char* kHelp =
    "Logs the instrument's live records (put it in Record mode) into FILE.dat:\n"
    "  --option view    show the status only, keep nothing (no --output)\n"
    "  --option auto    keep a record every --interval seconds; with --blocks, keep\n"
    "                   --per-block records --frequency seconds apart every --interval\n"
    "  --option manual  keep the next record each time SIGUSR1 arrives\n"
    "  --option all     keep every record and diagnostics line\n"
    "  --no-blocks      no recording blocks, whatever the settings file says\n"
    "  --decimal        decimal separator written into the records: . (dot) or , (comma)\n"
    "  --duration S     stop after S seconds\n"
    "  --reconnect      when the port is lost, wait for the device to come back and\n"
    "                   go on logging into the same file\n"
    "  --status-file P  keep the station's state in P (Prometheus text format, for a\n"
    "                   node exporter's textfile collector), rewritten atomically at\n"
    "                   every state change and once a minute; harvold-cli status reads it\n"
    "Values not given come from the settings file, which is never written.\n"
    "Interrupt (Ctrl-C), SIGTERM, SIGHUP (a closed terminal or SSH session) or the end\n"
    "of --duration stops the log, with its trailer written: nohup is not needed.\n"
    "Exit status: 0 when the log was stopped, 1 when it failed, 2 usage error.\n";

// Maps an --option word to the logging mode it selects.
struct OptionWord {
    const char* word;
    LoggingOption option;
};

// Matching is exact; a word that is not listed leaves known false and gives a usage error.
constexpr OptionWord kOptions[] = {{"view", LoggingOption::ViewOnly},
                                   {"auto", LoggingOption::AutoLogging},
                                   {"manual", LoggingOption::ManualLogging},
                                   {"all", LoggingOption::CaptureAll}};

// --interval, --frequency and --per-block, with the settings file's ranges.
bool ApplySchedule(const ParsedOptions& options, PreferenceSettings& settings, std::string& error) {
    // Each entry points straight at the settings field to fill, so one loop handles all three
    // options.
    struct Number {
        const char* name;
        int lower;
        int* field;
    };
    const Number numbers[] = {{"--interval", 2, &settings.interval},
                              {"--frequency", 2, &settings.frequency},
                              {"--per-block", 1, &settings.recordsPerBlock}};
    for (const Number& number : numbers) {
        if (const std::optional<std::string> text = options.Get(number.name)) {
            // ParseBoundedInt gets the option's lower bound and 32000; on nullopt the message
            // names that range, e.g. "--per-block: give a whole number from 1 to 32000".
            const std::optional<int> value = ParseBoundedInt(*text, number.lower, 32000);
            if (!value) {
                error = std::string(number.name) + ": give a whole number from " +
                        std::to_string(number.lower) + " to 32000";
                return false;
            }
            *number.field = *value;
        }
    }
    // Checked after the numbers, so a bad number is reported first; with neither flag, the value
    // already in settings.recordingBlocks stays.
    if (options.Has("--blocks") && options.Has("--no-blocks")) {
        error = "--blocks and --no-blocks exclude each other";
        return false;
    }
    if (options.Has("--blocks")) {
        settings.recordingBlocks = 1;
    }
    if (options.Has("--no-blocks")) {
        settings.recordingBlocks = 0;
    }
    return true;
}

int RunLog(const std::vector<std::string>& args) {
    // true marks options that take a value; --blocks, --no-blocks, --reconnect, --quiet and
    // --verbose are flags without one.
    const ParsedOptions options = ParseOptions(args, {{"--instrument", true},
                                                      {"--port", true},
                                                      {"--option", true},
                                                      {"--output", true},
                                                      {"--org", true},
                                                      {"--decimal", true},
                                                      {"--interval", true},
                                                      {"--blocks", false},
                                                      {"--no-blocks", false},
                                                      {"--frequency", true},
                                                      {"--per-block", true},
                                                      {"--duration", true},
                                                      {"--reconnect", false},
                                                      {"--settings", true},
                                                      {"--status-file", true},
                                                      {"--quiet", false},
                                                      {"--verbose", false}});
    if (options.help) {
        // kVerbosityHelp covers --quiet and --verbose, which the transfer command prints as well.
        std::printf("%s%s%s", kUsage, kHelp, kVerbosityHelp);
        return 0;
    }
    if (!options.error.empty()) {
        return UsageError("log", options.error, kUsage);
    }
    SessionConfig config;
    config.kind = SessionKind::Log;
    config.command = "log";
    // Required even for view-only logging, because the mode decides the output checks further
    // down.
    const std::optional<std::string> optionText = options.Get("--option");
    if (!optionText) {
        return UsageError("log", "--option is required", kUsage);
    }
    bool known = false;
    for (const OptionWord& word : kOptions) {
        if (*optionText == word.word) {
            config.option = word.option;
            known = true;
        }
    }
    if (!known) {
        return UsageError("log", "--option: '" + *optionText + "' is not view, auto, manual or all",
                          kUsage);
    }
    std::string error;
    // The three steps run left to right and stop at the first failure, so only the earliest error
    // is reported; all three write into the same config.
    if (!PrepareConnection(options, config, error) ||
        !ApplySchedule(options, config.settings, error) ||
        !ApplyVerbosity(options, config, error)) {
        return UsageError("log", error, kUsage);
    }
    if (options.Has("--reconnect")) {
        // Only ever switched on here; without --reconnect, the value already in config.settings is
        // kept.
        config.settings.resumeLogging = 1;
    }
    // View-only logging keeps nothing, so naming a file for it is refused rather than silently
    // ignored.
    if (config.option == LoggingOption::ViewOnly &&
        (options.Has("--output") || options.Has("--org"))) {
        return UsageError("log", "--output and --org keep nothing with --option view", kUsage);
    }
    // Every other mode writes records, so it needs an output path in config.output.
    if (config.option != LoggingOption::ViewOnly && config.output.empty()) {
        return UsageError("log", "--output is required with --option " + *optionText, kUsage);
    }
    if (const std::optional<std::string> statusFile = options.Get("--status-file")) {
        // An empty name is refused now rather than failing later, when the status is first
        // written.
        if (statusFile->empty()) {
            return UsageError("log", "--status-file: the file name is empty", kUsage);
        }
        config.statusFile = *statusFile;
    }
    if (const std::optional<std::string> duration = options.Get("--duration")) {
        const std::optional<double> seconds = ParseSeconds(*duration);
        if (!seconds) {
            return UsageError("log", "--duration: give a number of seconds above 0", kUsage);
        }
        // Seconds become whole milliseconds rounded to the nearest: 1.2345 s gives 1234.5 + 0.5,
        // truncated to 1235 ms.
        config.duration = std::chrono::milliseconds(static_cast<long long>(*seconds * 1000 + 0.5));
    }
    return RunSession(config);
}

}  // namespace

// Adds RunLog under the name "log", with the synopsis that the top-level usage list prints.
HARVOLD_CLI_COMMAND("log",
                    "--instrument NAME|ID --port N|PATH --option view|auto|manual|all "
                    "[--output FILE] [--org FILE] [--decimal .|,] [--interval S] [--blocks "
                    "--frequency S --per-block N | --no-blocks] [--duration S] [--reconnect] "
                    "[--settings INI] [--status-file PATH] [--quiet|--verbose]  "
                    "log live records",
                    &RunLog)

}  // namespace harvold::cli
