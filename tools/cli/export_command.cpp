/*
 * Implements the export command, which turns each named data file into a tab- or comma-separated
 * table beside it. RunExport parses the command line into ExportArguments and lays them over the
 * settings file's [EXPORT] values in SettingsFor. It turns the result into ExportOptions and
 * refuses any set that OptionsRefusal objects to. It then hooks the stop signals and runs
 * ExportFile on each file in order; each export is an ExportPass over a DataFileReader, with a
 * progress bar on stderr. The stopRequested flag is shared by the signal handler, every pass and
 * the file loop, so one signal ends the current pass and skips all later files.
 */
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "cli_command.h"
#include "common/clock.h"
#include "common/ini_file.h"
#include "common/paths.h"
#include "common/text_escape.h"
#include "datafile/data_file_reader.h"
#include "export/export_file_writer.h"
#include "export/export_formatter.h"
#include "export/export_pass.h"
#include "export_progress_bar.h"
#include "settings/export_settings.h"
#include "settings/settings_location.h"

namespace harvold::cli {
namespace {

// Printed after every usage error, and ahead of kHelp when help is asked for.
constexpr const char* kUsage =
    "Usage: harvold-cli export [--date ddmm|mmdd|default|iso|none] [--year pc|file|none]\n"
    "                          [--fields tab|comma] [--decimal dot|comma|.|,] [--keep-gh]\n"
    "                          [--settings INI] FILE...\n";

constexpr const char* kHelp =
    "Writes each FILE.dat as FILE.tab beside it (FILE.csv with comma fields); an\n"
    "existing output is replaced only once the new one is complete. Ctrl-C, SIGTERM\n"
    "or SIGHUP stops the export; a failed or stopped export leaves no partial file\n"
    "and an earlier output as it was. Diagnostics blocks are written as small\n"
    "tables of their own.\n"
    "Options not given come from the [EXPORT] section of the settings file.\n"
    "  --date      date/time column layout, or none for no date/time column; iso writes\n"
    "              YYYY-MM-DD hh:mm:ss and needs a year (--year pc or file)\n"
    "  --year      year added to dates: from the PC clock, the file's time, or none\n"
    "  --fields    field separator (switches \"Change File Format\" on)\n"
    "  --decimal   decimal separator, dot (.) or comma (,) (switches \"Change File Format\" on)\n"
    "  --keep-gh   keep fields G and H of WID-7 and DYK-2 records\n"
    "  --settings  the settings file to take the other options from\n"
    "Exit status: 0 when every file was checked without error and exported whole,\n"
    "1 otherwise, 2 usage error.\n";

// Holds only what the command line set: an empty optional leaves the settings file's value in
// place, which SettingsFor relies on when it merges the two.
struct ExportArguments {
    std::optional<int> dateLayout;  // kDateTime* value, or kDateTimeNotExported for none
    std::optional<int> seedYear;
    // 0 for tab and 1 for comma, as ParseArguments maps the words.
    std::optional<int> fieldSeparator;
    // 0 for a comma decimal separator and 1 for a dot, as ParseArguments maps ParseDecimal's
    // result.
    std::optional<int> decSep;
    bool keepGH = false;
    std::optional<std::string> settingsPath;
    std::vector<std::string> files;
};

struct Choice {
    const char* word;
    int value;
};

// Exact, case-sensitive lookup, so "DDMM" or "tab " gives nullopt, which ParseArguments reports as
// an invalid value.
std::optional<int> ChooseWord(const std::string& word, std::initializer_list<Choice> choices) {
    for (const Choice& choice : choices) {
        if (word == choice.word) {
            return choice.value;
        }
    }
    return std::nullopt;
}

// Returns 2, the usage-error exit status, so callers can return its result directly.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "harvold-cli export: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// 0 when parsed, 2 on a usage error, -1 when help was printed.
int ParseArguments(const std::vector<std::string>& args, ExportArguments& out) {
    // Set by a bare "--"; after it every argument, even one starting with '-', is a file name.
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" is shorter than 2 characters and so counts as a file name.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            out.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::printf("%s%s", kUsage, kHelp);
            return -1;
        }
        if (arg == "--keep-gh") {
            out.keepGH = true;
            continue;
        }
        std::string value;
        // Both --opt=value and --opt value are accepted; e.g. "--date=iso" splits into arg
        // "--date" and value "iso". Without '=', the next argument is taken as the value whatever
        // it looks like, so "--date --year" makes "--year" the date value and fails as invalid.
        const size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return UsageError("option '" + arg + "' needs a value");
        }
        std::optional<int> chosen;
        if (arg == "--date") {
            chosen = ChooseWord(value, {{"ddmm", kDateTimeDdmm},
                                        {"mmdd", kDateTimeMmdd},
                                        {"default", kDateTimeDefault},
                                        {"iso", kDateTimeIso},
                                        {"none", kDateTimeNotExported}});
            // Stored even when nullopt; the check after this chain then rejects it.
            out.dateLayout = chosen;
        } else if (arg == "--year") {
            chosen = ChooseWord(
                value, {{"pc", kSeedYearPc}, {"file", kSeedYearFile}, {"none", kSeedYearNone}});
            out.seedYear = chosen;
        } else if (arg == "--fields") {
            chosen = ChooseWord(value, {{"tab", 0}, {"comma", 1}});
            out.fieldSeparator = chosen;
        } else if (arg == "--decimal") {
            if (const std::optional<char> decimal = ParseDecimal(value)) {
                // A comma maps to 0, and any other character that ParseDecimal returns maps to 1,
                // the dot.
                chosen = *decimal == ',' ? 0 : 1;
            }
            out.decSep = chosen;
        } else if (arg == "--settings") {
            out.settingsPath = value;
            // Skips the value check below because any text is accepted as a path; whether the file
            // exists is checked in SettingsFor.
            continue;
        } else {
            return UsageError("unknown option '" + arg + "'");
        }
        // Reached only by the four word-valued options; a later repeat of an option overwrites an
        // earlier one.
        if (!chosen) {
            return UsageError("invalid value '" + value + "' for " + arg);
        }
    }
    // Checked after the loop, so options may come after the file names.
    if (out.files.empty()) {
        return UsageError("no file given");
    }
    return 0;
}

// The options: the settings file's [EXPORT] values (never written back from
// here), overridden by the command line.
std::optional<ExportSettings> SettingsFor(const ExportArguments& args) {
    // Starts from ExportSettings' defaults, which stay in effect when there is no settings file at
    // the default location.
    ExportSettings settings;
    const std::string path = args.settingsPath
                                 ? *args.settingsPath
                                 : ChooseSettingsPath(CurrentSettingsLocationInputs());
    // A settings file named on the command line must exist; a missing default settings file is not
    // an error and just leaves the defaults.
    if (args.settingsPath && !FileExists(path, false)) {
        std::fprintf(stderr, "harvold-cli export: settings file '%s' does not exist\n",
                     path.c_str());
        return std::nullopt;
    }
    if (FileExists(path, false)) {
        WarnAboutSettings("export", path);
        settings = ReadExportSettings(IniFile::Load(path));
    }
    if (args.dateLayout) {
        // none keeps the settings file's layout and only ORs in kDateTimeNotExported. Any other
        // word replaces the whole value, which also clears a not-exported bit taken from the file.
        settings.dateTimeFlags = *args.dateLayout == kDateTimeNotExported
                                     ? (settings.dateTimeFlags | kDateTimeNotExported)
                                     : *args.dateLayout;
    }
    if (args.seedYear) {
        settings.seedYear = *args.seedYear;
    }
    if (args.fieldSeparator) {
        settings.fieldSeparator = *args.fieldSeparator;
        // Giving either separator on the command line turns the format change on, as the help text
        // says.
        settings.modifyFormat = 1;
    }
    if (args.decSep) {
        settings.decSep = *args.decSep;
        settings.modifyFormat = 1;
    }
    if (args.keepGH) {
        // --keep-gh can only switch the dropping off; without it the settings file decides.
        settings.dropFieldsGH = 0;
    }
    // A comma decimal inside comma-separated fields would clash with the separator. The check runs
    // after the overrides, so even an explicit --decimal comma becomes a dot with --fields comma:
    // fieldSeparator 1 and decSep 0 give decSep 1, and a note goes to stderr.
    if (settings.fieldSeparator == 1 && settings.decSep == 0) {
        settings.decSep = 1;
        std::fprintf(stderr,
                     "harvold-cli export: note: with comma fields the decimal separator is "
                     "dot\n");
    }
    return settings;
}

// Shared by the signal handler, each ExportPass and the file loop; once set it is never cleared,
// so every later file is skipped.
std::atomic<bool> stopRequested{false};

// Only stores to the atomic flag; the pass and the loop act on it later.
void RequestStop(int) {
    stopRequested = true;
}

// Ctrl-C, SIGTERM and SIGHUP end the pass at the next line, so the output is
// dropped rather than left half written.
void StopOnSignals() {
    // sa_flags stays zero and the previous handlers are not kept, since nothing here restores
    // them.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

// True when the file was exported whole.
bool ExportFile(const std::string& source, const ExportOptions& options, const Clock& clock) {
    // Decided by the name alone, so nothing is read of a file that is no data file.
    const std::string output = OutputPathFor(source, options);
    // An output path equal to the source would overwrite the data file itself, so it is refused
    // just like a name that yields no output.
    if (output.empty() || output == source) {
        std::fprintf(stderr,
                     "harvold-cli export: %s: not exported: only a name ending in '.dat' gets "
                     "an output name\n",
                     source.c_str());
        return false;
    }
    DataFileReader reader;
    // Open returns 0 on failure and keeps the errno for OpenErrorNumber.
    if (reader.Open(source) == 0) {
        std::fprintf(stderr, "harvold-cli export: Unable to Open '%s': %s\n", source.c_str(),
                     std::strerror(reader.OpenErrorNumber()));
        return false;
    }
    int result = 0;
    ExportPass pass(reader);
    {
        // The bar lives only in this block, so its destructor wipes the line before any message
        // below is printed.
        ExportProgressBar bar(source, "Exporting");
        result = pass.Run(output, &bar, options, clock, &stopRequested);
    }
    // Any Run result other than 1 means a failure or a stop; pass.Failure then describes it for
    // this output path.
    if (result != 1) {
        std::fprintf(stderr, "harvold-cli export: %s: not exported:\n%s\n", source.c_str(),
                     WithNewlines(pass.Failure(output)).c_str());
        return false;
    }
    // An error on the last line still lets the records before it out; the
    // exit status tells that the file was not clean.
    const bool clean = reader.Status() == kReaderOk;
    if (!clean) {
        std::fprintf(stderr, "harvold-cli export: %s: exported despite:\n%s\n", source.c_str(),
                     WithNewlines(reader.Summary()).c_str());
    }
    // Printed even when the reader was not clean, e.g. "a.dat: Exported 98 of 100 to a.tab".
    std::printf("%s: Exported %d of %d to %s\n", source.c_str(), pass.Exported(),
                pass.ExportTotal(), EscapeControls(output).c_str());
    FlushStdout();
    // Whole means a clean reader status and no record left out; 98 of 100 gives false even though
    // the output was written.
    return clean && pass.Exported() == pass.ExportTotal();
}

int RunExport(const std::vector<std::string>& argv) {
    ExportArguments args;
    const int parsed = ParseArguments(argv, args);
    if (parsed != 0) {
        // -1 (help was printed) becomes exit status 0, and 2 is passed through.
        return parsed < 0 ? 0 : parsed;
    }
    const std::optional<ExportSettings> settings = SettingsFor(args);
    if (!settings) {
        // SettingsFor has already printed why; a missing settings file that was named counts as a
        // usage error.
        return 2;
    }
    const ExportOptions options = ExportOptions::From(*settings);
    // Checked once, before signals are hooked or any file is opened, so a refused combination
    // leaves every file untouched.
    if (const std::string refusal = OptionsRefusal(options); !refusal.empty()) {
        return UsageError(refusal);
    }
    const SystemClock clock;
    // Hooked only after all checks, so a Ctrl-C during argument handling still ends the process
    // directly.
    StopOnSignals();
    bool allWhole = true;
    for (const std::string& file : args.files) {
        // A signal during one file ends that pass; each file after it is reported and marks the
        // run failed without being opened.
        if (stopRequested) {
            std::fprintf(stderr, "harvold-cli export: %s: not exported: the export was stopped\n",
                         file.c_str());
            allWhole = false;
            continue;
        }
        // ExportFile is called first so it still runs after an earlier failure rather than being
        // short-circuited.
        allWhole = ExportFile(file, options, clock) && allWhole;
    }
    return allWhole ? 0 : 1;
}

}  // namespace

// Adds RunExport under the name "export", with the synopsis that the top-level usage list prints.
HARVOLD_CLI_COMMAND(
    "export",
    "[--date ddmm|mmdd|default|iso|none] [--year pc|file|none] [--fields tab|comma] "
    "[--decimal dot|comma|.|,] [--keep-gh] [--settings INI] FILE...  export data "
    "files as .tab or .csv files",
    &RunExport)

}  // namespace harvold::cli
