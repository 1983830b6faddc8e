#pragma once

#include <string>
#include <vector>

namespace harvold::cli {

// One subcommand of harvold-cli. Each command lives in its own source file and
// registers itself with a static HARVOLD_CLI_COMMAND(...) so that commands can
// be added without touching the dispatcher.
struct Command {
    const char* name;
    const char* synopsis;  // one line for --help, after the command name
    // Receives the arguments after the command name. Exit status: 0 success,
    // 1 failure, 2 usage error.
    int (*run)(const std::vector<std::string>& args);
};

bool RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

// Flushes stdout now (so its lines keep their order with stderr's), keeping
// the reason of the first failure for the exit status.
void FlushStdout();
// errno of the first failed FlushStdout; 0 when none failed.
int StdoutErrorNumber();

}  // namespace harvold::cli

#define HARVOLD_CLI_CONCAT_INNER(a, b) a##b
#define HARVOLD_CLI_CONCAT(a, b) HARVOLD_CLI_CONCAT_INNER(a, b)
#define HARVOLD_CLI_COMMAND(...)                                                    \
    namespace {                                                                     \
    [[maybe_unused]] const bool HARVOLD_CLI_CONCAT(registered_command_, __LINE__) = \
        ::harvold::cli::RegisterCommand(::harvold::cli::Command{__VA_ARGS__});      \
    }
