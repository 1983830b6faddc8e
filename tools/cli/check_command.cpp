/*
 * Implements the check command. Each named file is opened with DataFileReader and prescanned
 * behind a progress bar. Under the file name it then prints, indented, the summary and any read
 * error, stop point or missing trailer. The exit status is 0 only when every file scans cleanly
 * and ends with its closing line.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli_command.h"
#include "common/text_format.h"
#include "datafile/data_file_reader.h"
#include "export_progress_bar.h"

namespace harvold::cli {
namespace {

void PrintIndented(const std::string& text) {
    size_t start = 0;
    // Each newline-separated piece gets its own line indented by two spaces. Using <= lets a
    // trailing newline or an empty text still print one empty indented line, so "a\n" prints "  a"
    // and then "  ".
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        std::printf("  %s\n", text.substr(start, end - start).c_str());
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

// True when the file passed its checking pass with no error.
bool CheckFile(const std::string& path) {
    DataFileReader reader;
    std::printf("%s:\n", path.c_str());
    // Open returns 0 on failure, and the reader's saved errno gives the reason.
    if (reader.Open(path) == 0) {
        PrintIndented(WithNewlines("Unable to Open\r\n'" + path + "'") + ": " +
                      std::strerror(reader.OpenErrorNumber()));
        return false;
    }
    {
        // The inner block ends the bar's lifetime before the summary is printed.
        ExportProgressBar bar(path, "Checking");
        reader.Prescan(&bar);
    }
    PrintIndented(WithNewlines(reader.Summary()));
    if (reader.ReadErrorNumber() != 0) {
        PrintIndented(std::string("Read error: ") + std::strerror(reader.ReadErrorNumber()));
    } else if (!reader.PrescanOk() && reader.Status() == kReaderOk) {
        PrintIndented(FormatText("Stopped at line %d: the lines after it are not checked",
                                 reader.LineNumber()));
        if (const std::string cause = reader.StopCause(); !cause.empty()) {
            PrintIndented(cause);
        }
    }
    const bool readable = reader.PrescanOk() && reader.Status() == kReaderOk;
    // A file that passed the scan still fails when it lacks its closing line, which the message
    // reports as an interrupted run.
    if (readable && !reader.EndsWhole()) {
        PrintIndented(
            FormatText("No trailer: the file ends after line %d without its closing "
                       "line (the run was interrupted)",
                       reader.LineNumber()));
        return false;
    }
    return readable;
}

int RunCheck(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            std::printf(
                "Usage: harvold-cli check FILE...\n"
                "Checks data files and prints each file's summary or error.\n"
                "Exit status: 0 when every file passed, 1 otherwise, 2 usage error.\n");
            return 0;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "harvold-cli check: unknown option '%s'\n", arg.c_str());
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "Usage: harvold-cli check FILE...\n");
        return 2;
    }
    bool allPassed = true;
    for (const std::string& file : files) {
        // CheckFile is called first so that an earlier failure does not short-circuit the checks
        // of the files after it.
        allPassed = CheckFile(file) && allPassed;
    }
    return allPassed ? 0 : 1;
}

}  // namespace

HARVOLD_CLI_COMMAND("check", "FILE...  check data files and print their summaries", &RunCheck)

}  // namespace harvold::cli
