/*
 * Entry point that hands the first argument to the matching registered command, or prints the
 * usage or the version. Commands are added to one shared list through RegisterCommand and read
 * through Commands by both main and PrintUsage.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli_command.h"
#include "common/version.h"

namespace harvold::cli {

namespace {
// A function-local static is built on first use, so registrations made while other files are
// statically initialized find it ready.
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}
}  // namespace

// Never fails and keeps duplicates; main runs the first command whose name matches.
bool RegisterCommand(const Command& command) {
    Registry().push_back(command);
    return true;
}

const std::vector<Command>& Commands() {
    return Registry();
}

namespace {

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: harvold-cli COMMAND [OPTIONS...]\n"
                 "Talks to Veltrana instruments over a serial port and converts their data files.\n"
                 "\nCommands:\n");
    // Sorts a copy because the registration order follows static initialization across files,
    // which is not fixed.
    std::vector<Command> sorted = Commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const Command& command : sorted) {
        std::fprintf(out, "  harvold-cli %s %s\n", command.name, command.synopsis);
    }
    std::fprintf(out,
                 "  harvold-cli --help | --version\n"
                 "\nExit status: 0 success, 1 failure, 2 usage error.\n");
}

}  // namespace
}  // namespace harvold::cli

int main(int argc, char** argv) {
    using namespace harvold::cli;
    // With no command, the usage goes to stderr with status 2; asked for help, it goes to stdout
    // with status 0.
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
            // The command sees only the arguments after its own name, argv[2] onward.
            return command.run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    std::fprintf(stderr, "harvold-cli: unknown command '%s'\n", name.c_str());
    PrintUsage(stderr);
    return 2;
}
