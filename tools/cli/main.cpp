#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli_command.h"
#include "common/ini_file.h"
#include "common/version.h"

namespace harvold::cli {

namespace {
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}
}  // namespace

bool RegisterCommand(const Command& command) {
    Registry().push_back(command);
    return true;
}

const std::vector<Command>& Commands() {
    return Registry();
}

namespace {
int stdoutError = 0;
}

void FlushStdout() {
    if (std::fflush(stdout) != 0 && stdoutError == 0) {
        stdoutError = errno != 0 ? errno : EIO;
    }
}

int StdoutErrorNumber() {
    return stdoutError;
}

namespace {

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: harvold-cli COMMAND [OPTIONS...]\n"
                 "Talks to Veltrana instruments over a serial port and converts their data files.\n"
                 "\nCommands:\n");
    std::vector<Command> sorted = Commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const Command& command : sorted) {
        std::fprintf(out, "  harvold-cli %s %s\n", command.name, command.synopsis);
    }
    std::fprintf(out,
                 "  harvold-cli --help | --version\n"
                 "\nlog, transfer and capture stop cleanly on Ctrl-C, SIGTERM or SIGHUP (a closed\n"
                 "terminal or SSH session), their files complete, so nohup is not needed; an\n"
                 "export stopped so leaves no partial file.\n"
                 "\nExit status: 0 success, 1 failure, 2 usage error.\n");
}

int Dispatch(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    if (name == "--version") {
        std::printf("harvold-cli %s\n", harvold::kVersionText);
        return 0;
    }
    for (const Command& command : Commands()) {
        if (name == command.name) {
            return command.run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    std::fprintf(stderr, "harvold-cli: unknown command '%s'\n", name.c_str());
    PrintUsage(stderr);
    return 2;
}

// What was printed must have arrived: output that could not be written (a
// full disk, a closed pipe) is a failure, not a success.
int CheckedExit(int status) {
    errno = 0;
    FlushStdout();
    if (std::ferror(stdout) == 0) {
        return status;
    }
    const int error = StdoutErrorNumber() != 0 ? StdoutErrorNumber() : EIO;
    std::fprintf(stderr, "harvold-cli: cannot write the output to standard output: %s\n",
                 std::strerror(error));
    return status == 0 ? 1 : status;
}

}  // namespace
}  // namespace harvold::cli

int main(int argc, char** argv) {
    // A reader that went away (`| head`) must not kill a log or a transfer
    // before its trailer is written; failed writes are seen as errors instead.
    ::signal(SIGPIPE, SIG_IGN);
    // The tool reads the settings file and never writes it.
    harvold::IniFile::DisableSaves();
    return harvold::cli::CheckedExit(harvold::cli::Dispatch(argc, argv));
}
