/*
 * Turns the simulator's command line into Options. ScanOptions walks the arguments and asks the
 * table of rows built in ParseCommandLine whether each name is known and takes a value; the row's
 * apply function then parses the text straight into the Options being built and reports whether it
 * was acceptable. Scan problems and rejected values become an error message. Only a clean scan
 * without --help reaches Validate, which checks the options against each other and against the
 * chosen model, and fills in default probes. HelpText is the usage text printed for --help.
 */
#include "sim_options.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "common/numbers.h"
#include "instrument/instrument_traits.h"
#include "options.h"

namespace harvold::sim {

namespace {

// One accepted spelling of a --fault value; the lookup compares whole strings, so the match is
// exact and case-sensitive.
struct FaultName {
    const char* name;
    Fault fault;
};

constexpr FaultName kFaults[] = {
    {"garbage", Fault::Garbage}, {"length", Fault::Length},           {"char", Fault::Char},
    {"silence", Fault::Silence}, {"noporometer", Fault::NoPorometer}, {"unplug", Fault::Unplug},
    {"replug", Fault::Replug},
};

// Default probe sequences: the WID-7 walks through several probes, the DYK-2
// sends porometer records.
const std::vector<int> kWid7Probes = {1, 7, 8, 11, 0, 9};
const std::vector<int> kDyk2Probes = {7};

// Each character goes through unsigned char because std::toupper is undefined for negative values
// other than EOF, which a plain char can hold.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Drops every dash, so "wid7", "WID7" and "wid-7" all compare equal to a model name once both
// sides are upper-cased and stripped.
std::string WithoutDash(const std::string& text) {
    std::string result;
    std::copy_if(text.begin(), text.end(), std::back_inserter(result),
                 [](char c) { return c != '-'; });
    return result;
}

// A whole base-10 number starting right at the first character: no blanks, no '+'.
std::optional<long long> PlainNumber(const std::string& text) {
    // The first character must be a digit or '-', which rejects a leading blank or '+' before
    // WholeInteger sees the text; an empty string is rejected here as well.
    if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) {
        return std::nullopt;
    }
    return WholeInteger(text, Blanks::Spaces);
}

std::optional<InstrumentType> ParseModel(const std::string& text) {
    // Anything that reads as a number is taken as a model number only: an out-of-range number such
    // as "-1" gives no model and never falls through to the name search.
    if (const std::optional<long long> id = PlainNumber(text)) {
        // Checked before narrowing, so no large number wraps onto a model.
        return *id >= 0 && *id < kInstrumentCount ? InstrumentFromNumber(static_cast<int>(*id))
                                                  : std::nullopt;
    }
    // The first model whose dash-free name matches wins, e.g. "wid7" is compared as "WID7".
    for (const InstrumentType model : kAllInstruments) {
        if (WithoutDash(Upper(text)) == WithoutDash(InstrumentName(model))) {
            return model;
        }
    }
    return std::nullopt;
}

std::optional<long> ParseCount(const std::string& text) {
    const std::optional<long long> value = PlainNumber(text);
    // Negative values are rejected, so every count, including the seed and each probe, is zero or
    // more.
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return static_cast<long>(*value);
}

// Delays and intervals: up to a day, zero allowed.
std::optional<double> ParseSeconds(const std::string& text) {
    return tools::ParseSeconds(text, 86400, true);
}

std::optional<std::vector<int>> ParseProbes(const std::string& text) {
    std::vector<int> probes;
    size_t start = 0;
    // The `<=` condition also parses the piece after the last comma. For "7,1,1" the pieces are
    // "7", "1" and "1", and the loop ends when start reaches 6, past the size of 5. An empty text
    // or a trailing comma yields an empty piece, which ParseCount rejects.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::optional<long> probe = ParseCount(text.substr(start, comma - start));
        // Probe types run from 0 to 99.
        if (!probe || *probe > 99) {
            return std::nullopt;
        }
        probes.push_back(static_cast<int>(*probe));
        start = comma + 1;
    }
    return probes;
}

// Checks that need every option: what the chosen model can do.
std::string Validate(Options& options, bool dumpGiven, bool probesGiven, bool replugGiven) {
    // Validate may change options: it fills in default probes. The test is true both when neither
    // --dump nor --live was given and when both were, so exactly one of them is required.
    if (dumpGiven == options.live) {
        return "choose one of --dump N and --live";
    }
    if (options.live && !SupportsLog(options.model)) {
        return InstrumentName(options.model) + " has no live output";
    }
    if (!options.live && !SupportsTransfer(options.model)) {
        return InstrumentName(options.model) + " stores no records";
    }
    if (options.repeat && options.delaySeconds) {
        return "--repeat serves each open of the port; it cannot be combined with --delay";
    }
    if (options.fault == Fault::NoPorometer && !IsPorometer(options.model)) {
        return "--fault noporometer applies to the DYK-2 only";
    }
    if (replugGiven && options.fault != Fault::Replug) {
        return "--replug-after applies to --fault replug only";
    }
    // The program finds the new terminal only under the old name.
    if (options.fault == Fault::Replug && options.linkPath.empty()) {
        return "--fault replug needs --link";
    }
    if (options.fault == Fault::Replug && options.delaySeconds) {
        return "--fault replug serves the program's new open; it cannot be combined with --delay";
    }
    // Defaults are set only for a model that has probes and got no --probes. Any such model other
    // than kWid7 gets the DYK-2 sequence.
    const bool hasProbes = TraitsOf(options.model).hasProbe;
    if (probesGiven && !hasProbes) {
        return "--probes applies to the WID-7 and DYK-2 only";
    }
    if (!probesGiven && hasProbes) {
        options.probes = options.model == kWid7 ? kWid7Probes : kDyk2Probes;
    }
    // Checked for every model, whether or not it has probes.
    if (options.probeRun < 1) {
        return "--probe-run must be at least 1";
    }
    return {};
}

}  // namespace

// Returns help set, or an error message, or options; options is set only when there is neither
// help nor an error.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine parsed;
    Options options;
    bool dumpGiven = false;
    bool probesGiven = false;
    bool replugGiven = false;
    std::string error;

    // Builds an apply function that writes a parsed count through a pointer to target. A rejected
    // value leaves target as it was.
    const auto count = [](long& target) {
        return [target = &target](const std::string& value) {
            const std::optional<long> number = ParseCount(value);
            if (number) {
                *target = *number;
            }
            return number.has_value();
        };
    };
    // Flags ignore their value text and always succeed.
    const auto flag = [](bool& target) {
        return [target = &target](const std::string&) {
            *target = true;
            return true;
        };
    };
    struct OptionRow {
        bool takesValue;
        std::function<bool(const std::string&)> apply;
    };
    // Locals of type long, so that count can parse into them before the value is copied into an
    // Options field of its own type.
    long countValue = 0;
    long seedValue = 1;
    const std::map<std::string, OptionRow> rows = {
        {"--model",
         {true,
          [&](const std::string& v) {
              const auto model = ParseModel(v);
              if (model) {
                  options.model = *model;
              }
              return model.has_value();
          }}},
        {"--dump",
         {true,
          [&](const std::string& v) {
              // Marked as given even when the value is then rejected; parsing stops with an error
              // in that case anyway.
              dumpGiven = true;
              return count(options.dumpCount)(v);
          }}},
        {"--live", {false, flag(options.live)}},
        {"--delay",
         {true,
          [&](const std::string& v) {
              options.delaySeconds = ParseSeconds(v);
              return options.delaySeconds.has_value();
          }}},
        {"--every",
         {true,
          [&](const std::string& v) {
              const auto seconds = ParseSeconds(v);
              // A rejected value stores 0, but the false result ends parsing, so the 0 is never
              // used.
              options.everySeconds = seconds.value_or(0);
              return seconds.has_value();
          }}},
        {"--count",
         {true,
          [&](const std::string& v) {
              // options.count is written even on failure, with the previous value; the false
              // result still makes this an error.
              const bool ok = count(countValue)(v);
              options.count = countValue;
              return ok;
          }}},
        {"--fast", {false, flag(options.fast)}},
        {"--no-status",
         {false,
          [&](const std::string&) {
              options.statusLines = false;
              return true;
          }}},
        {"--repeat", {false, flag(options.repeat)}},
        {"--fault",
         {true,
          [&](const std::string& v) {
              const auto* row = std::find_if(std::begin(kFaults), std::end(kFaults),
                                             [&](const FaultName& f) { return v == f.name; });
              if (row != std::end(kFaults)) {
                  options.fault = row->fault;
              }
              return row != std::end(kFaults);
          }}},
        {"--fault-after", {true, count(options.faultAfter)}},
        {"--garbage-bytes", {true, count(options.garbageBytes)}},
        {"--replug-after",
         {true,
          [&](const std::string& v) {
              replugGiven = true;
              const auto seconds = ParseSeconds(v);
              options.replugAfterSeconds = seconds.value_or(0);
              return seconds.has_value();
          }}},
        {"--seed",
         {true,
          [&](const std::string& v) {
              // The seed must fit in 32 bits: 4294967295 is accepted and 4294967296 is rejected.
              // The cast happens before the check's result matters, but a rejected seed stops
              // parsing.
              const bool ok = count(seedValue)(v) && seedValue <= 0xFFFFFFFFL;
              options.seed = static_cast<std::uint32_t>(seedValue);
              return ok;
          }}},
        {"--link",
         {true,
          [&](const std::string& v) {
              options.linkPath = v;
              // An empty path is refused, because elsewhere an empty linkPath means no link at
              // all.
              return !v.empty();
          }}},
        {"--probes",
         {true,
          [&](const std::string& v) {
              probesGiven = true;
              const auto probes = ParseProbes(v);
              if (probes) {
                  options.probes = *probes;
              }
              return probes.has_value();
          }}},
        {"--probe-run", {true, count(options.probeRun)}},
    };

    // The first callback returns nothing for an unknown name, otherwise whether that name takes a
    // value. The second applies a known name through its row.
    const tools::OptionScan scan = tools::ScanOptions(
        args,
        [&](const std::string& name) -> std::optional<bool> {
            const auto row = rows.find(name);
            return row == rows.end() ? std::nullopt : std::optional<bool>(row->second.takesValue);
        },
        [&](const std::string& name, const std::optional<std::string>& value) {
            // Options that take no value get an empty string, which their flag functions ignore.
            if (rows.at(name).apply(value.value_or(""))) {
                return true;
            }
            // The message quotes the option name and the value it refused.
            parsed.error = "bad value for " + name + ": " + *value;
            return false;
        },
        true);
    parsed.help = scan.help;
    // Each scan problem gets its own message, built from the offending argument or option name
    // that the scan reports.
    switch (scan.problem) {
        case tools::OptionProblem::None:
            break;
        case tools::OptionProblem::Unknown:
            parsed.error = "unknown option " + scan.argument;
            break;
        case tools::OptionProblem::NeedsValue:
            parsed.error = scan.name + " needs a value";
            break;
        case tools::OptionProblem::TakesNoValue:
            parsed.error = scan.name + " takes no value";
            break;
    }
    // On --help or any scan error, Validate is skipped and options stays empty, so the caller
    // prints help or the error and nothing runs.
    if (scan.help || !parsed.error.empty()) {
        return parsed;
    }
    // Validate gets the given-flags because defaults alone cannot tell whether --dump, --probes or
    // --replug-after was actually on the command line.
    parsed.error = Validate(options, dumpGiven, probesGiven, replugGiven);
    if (parsed.error.empty()) {
        parsed.options = options;
    }
    return parsed;
}

// A raw string literal, so the line breaks and spacing of the text are printed exactly as written.
std::string HelpText() {
    return R"(Usage: harvold-sim --model NAME|ID (--dump N | --live) [OPTIONS]
Plays a Veltrana instrument on a pseudo-terminal. The first line printed is the
terminal's path; point the program's COM port at it (for example Com1=PATH in
the [PORTS] section of Harvold.ini, or at the --link path).

Models: 0 KOLVA-3 (1200 bit/s), 1 MAB-6, 2 WID-7, 3 VOQ (4800 bit/s), 4 LUN-3,
5 DYK-2 (9600 bit/s). Names may be given without the dash and in any case.

What to send:
  --dump N          N stored records and the end marker, as in the Dump menu
                    (not the LUN-3).
  --live            live records every --every seconds, as in Record mode (not
                    the KOLVA-3). The MAB-6, WID-7, DYK-2 and LUN-3 begin with
                    their banner, warm-up, initialising and zeroing lines and
                    send diagnostics, error and zeroing lines among the records.
  --every S         seconds between live lines (default 1, fractions allowed).
  --count N         stop after N live records (default: no limit).
  --no-status       live records only, no banner or status lines.
  --probes LIST     WID-7/DYK-2 probe types used in turn, e.g. 7,1,1 (default
                    1,7,8,11,0,9 for the WID-7, 7 for the DYK-2).
  --probe-run N     records sent with each probe type (default 5).
  --seed N          seed of the record values (default 1); the same seed gives
                    the same bytes. Record clocks start at 15/06 09:00.

When to send:
  By default the transmission starts when the program opens the terminal and
  purges its input (50 ms after its last purge, or half a second after the
  open if it never purges): the open is seen through inotify on the terminal,
  the purge through the terminal's packet mode. The simulator keeps a descriptor of its own on the
  terminal so that closing it in the program is no hang-up.
  --delay S         start S seconds after launch instead, open or not; bytes
                    sent before the program opens the port wait in the
                    terminal, and a program that purges at open discards them.
  --repeat          serve every later open again (default: exit when the
                    program closes the port after the transmission).

Pacing:
  Bytes go out at the model's line speed, 10 bits per byte, unless --fast
  sends them as quickly as the terminal takes them.

Faults (after --fault-after N good records, default 1):
  --fault garbage   a burst of --garbage-bytes N (default 16) noise bytes that
                    no model sends.
  --fault length    the next record one character too long.
  --fault char      the next record with a character outside the model's set.
  --fault silence   nothing more is sent, no end marker; the port stays open.
  --fault noporometer  DYK-2: the next record comes from another probe.
  --fault unplug    the terminal is torn down like an unplugged adapter, once
                    the program has read what was sent.
  --fault replug    unplug as above, and --replug-after S seconds later (default
                    2, fractions allowed) a new terminal comes up at the --link
                    path; once the program opens it, the transmission carries
                    on where it stopped. Needs --link.

Other:
  --link PATH       also make PATH a symbolic link to the terminal (removed at
                    exit; an existing link there is replaced).
  --help            this text.

Exits with 0 when done or on SIGINT/SIGTERM/SIGHUP, 1 when the terminal cannot
be set up, 2 for a usage error.
)";
}

}  // namespace harvold::sim
