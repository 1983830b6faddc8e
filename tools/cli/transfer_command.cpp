/*
 * Implements the transfer command: it checks the options, fills a SessionConfig of kind Transfer
 * and runs it with RunSession, whose result becomes the exit status. PrepareConnection and then
 * ApplyVerbosity fill the config, and the first error from either is reported as a usage error.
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
    "Usage: harvold-cli transfer --instrument NAME|ID --port N|PATH --output FILE [--org FILE]\n"
    "                            [--decimal .|,] [--settings INI] [--quiet|--verbose]\n";

constexpr const char* kHelp =
    "Downloads the records stored in the instrument (start the dump on the instrument)\n"
    "into FILE.dat, and its raw copy into --org (or beside FILE when the settings keep one).\n"
    "  --port      a COM number (mapped as [PORTS] of the settings file pins it) or a device\n"
    "  --decimal   decimal separator written into the records: . (dot) or , (comma)\n"
    "  --settings  the settings file to take the other values from (never written)\n"
    "Interrupt (Ctrl-C), SIGTERM or SIGHUP (a closed terminal or SSH session) stops the\n"
    "transfer; the file keeps every record shown and its trailer: nohup is not needed.\n"
    "Exit status: 0 when the instrument's end marker arrived and every record was\n"
    "whole, 1 otherwise, 2 usage error.\n";

int RunTransfer(const std::vector<std::string>& args) {
    // Declares only the connection, output, settings and verbosity options; the log command's
    // schedule, duration and status-file options are not among them.
    const ParsedOptions options = ParseOptions(args, {{"--instrument", true},
                                                      {"--port", true},
                                                      {"--output", true},
                                                      {"--org", true},
                                                      {"--decimal", true},
                                                      {"--settings", true},
                                                      {"--quiet", false},
                                                      {"--verbose", false}});
    if (options.help) {
        std::printf("%s%s%s", kUsage, kHelp, kVerbosityHelp);
        return 0;
    }
    if (!options.error.empty()) {
        return UsageError("transfer", options.error, kUsage);
    }
    SessionConfig config;
    config.kind = SessionKind::Transfer;
    config.command = "transfer";
    std::string error;
    // Short-circuits, so ApplyVerbosity runs only after PrepareConnection succeeded, and the one
    // error reported is the first.
    if (!PrepareConnection(options, config, error) || !ApplyVerbosity(options, config, error)) {
        return UsageError("transfer", error, kUsage);
    }
    // Unlike log's view mode, a transfer always writes records, so an empty output path is a usage
    // error.
    if (config.output.empty()) {
        return UsageError("transfer", "--output is required", kUsage);
    }
    return RunSession(config);
}

}  // namespace

// Adds RunTransfer under the name "transfer", with the synopsis that the top-level usage list
// prints.
HARVOLD_CLI_COMMAND("transfer",
                    "--instrument NAME|ID --port N|PATH --output FILE [--org FILE] "
                    "[--decimal .|,] [--settings INI]  download stored records",
                    &RunTransfer)

}  // namespace harvold::cli
