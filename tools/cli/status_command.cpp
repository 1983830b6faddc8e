/*
 * Prints one line per status file kept by the log command. ReadStatusText loads the raw text with
 * a size cap, ParseStatusFile turns it into a StationStatus, and DescribeStation formats it
 * against the current time. A file that cannot be read or parsed is reported on stderr and sets
 * the exit status to 1, but the remaining files are still shown.
 */
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "cli_command.h"
#include "common/file_io.h"
#include "station_status.h"

namespace harvold::cli {
namespace {

constexpr const char* kUsage = "Usage: harvold-cli status FILE...\n";

constexpr const char* kHelp =
    "Shows the stations whose status files are given (as harvold-cli log keeps them),\n"
    "one line each: port, state, records this run, the last record's age, reconnects,\n"
    "errors, free space on the data file's disk, and the data file.\n"
    "Exit status: 0 when every file was read, 1 otherwise, 2 usage error.\n";

// A status file is a few hundred bytes; anything far larger is not one.
constexpr size_t kLargestStatusFile = 1 << 20;

// 0 with the file's text, or the errno (EFBIG for a file too large to be one).
int ReadStatusText(const std::string& path, std::string& text) {
    FileDescriptor file;
    if (const int error = OpenFile(path, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0, file); error != 0) {
        return error;
    }
    char buffer[4096];
    for (;;) {
        size_t got = 0;
        // Reads 4096-byte chunks until ReadSome reports 0 bytes, the end of the file.
        if (const int error = ReadSome(file.Get(), buffer, sizeof buffer, got); error != 0) {
            return error;
        }
        if (got == 0) {
            return 0;
        }
        text.append(buffer, got);
        // Checked after appending, so reading stops at the first chunk that passes 1048576 bytes;
        // text then holds a partial read, which the caller discards on error.
        if (text.size() > kLargestStatusFile) {
            return EFBIG;
        }
    }
}

int RunStatus(const std::vector<std::string>& args) {
    // Giving no files is a usage error; help needs the explicit flag.
    if (args.empty()) {
        return UsageError("status", "give one or more status files", kUsage);
    }
    std::vector<std::string> paths;
    for (const std::string& arg : args) {
        // Arguments are checked in order, so help wins only when it comes before any unknown
        // option.
        if (arg == "--help" || arg == "-h") {
            std::printf("%s%s", kUsage, kHelp);
            return 0;
        }
        // A lone "-" also counts as an unknown option.
        if (arg.starts_with("-")) {
            return UsageError("status", "unknown option " + arg, kUsage);
        }
        paths.push_back(arg);
    }
    int status = 0;
    // Taken once, so every line's record age is measured from the same moment.
    const auto now = static_cast<std::int64_t>(::time(nullptr));
    for (const std::string& path : paths) {
        std::string text;
        if (const int error = ReadStatusText(path, text); error != 0) {
            std::fprintf(stderr, "harvold-cli status: %s: %s\n", path.c_str(),
                         ErrorText(error).c_str());
            status = 1;
            continue;
        }
        const std::optional<tools::StationStatus> station = tools::ParseStatusFile(text);
        if (!station) {
            std::fprintf(stderr, "harvold-cli status: %s: not a status file of harvold-cli log\n",
                         path.c_str());
            status = 1;
            continue;
        }
        std::printf("%s\n", tools::DescribeStation(*station, now).c_str());
        FlushStdout();
    }
    return status;
}

}  // namespace

// Adds RunStatus under the name "status", with the synopsis that the top-level usage list prints.
HARVOLD_CLI_COMMAND("status", "FILE...  show stations from their status files", &RunStatus)

}  // namespace harvold::cli
