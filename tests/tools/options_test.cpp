/*
 * Table-driven checks of the option walker and the seconds parser. Scan runs ScanOptions over a
 * fixed table of three options, with a visitor that logs each option it is handed. Each case can
 * then compare both the returned OptionScan and the order of visits. The second test compares the
 * optional result of ParseSeconds for text, an upper limit and a zero switch.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace harvold::tools {
namespace {

// Pairs the walker's result with the visitor's log, so a case shows which options were taken
// before the walk ended.
struct Scanned {
    OptionScan scan;
    std::string seen;  // "name=value;" per visited option, "name;" for a flag
};

// Options of the table: --port takes a value, --fast is a flag, --stop takes
// a value and stops the walk.
Scanned Scan(const std::vector<std::string>& args, bool stopAtHelp) {
    // The bool tells whether the option takes a value; a name not in the map makes the lookup
    // return nullopt, which the cases expect to come back as Unknown.
    const std::map<std::string, bool> known = {
        {"--port", true}, {"--fast", false}, {"--stop", true}};
    Scanned out;
    out.scan = ScanOptions(
        args,
        [&](const std::string& name) -> std::optional<bool> {
            const auto found = known.find(name);
            return found == known.end() ? std::nullopt : std::optional<bool>(found->second);
        },
        [&](const std::string& name, const std::optional<std::string>& value) {
            out.seen += value ? name + "=" + *value + ";" : name + ";";
            // False for --stop ends the walk there: in the last case the later --bad is never
            // reported, and name and argument hold "--stop".
            return name != "--stop";
        },
        stopAtHelp);
    return out;
}

TEST(ScanOptions, WalksValuesFlagsHelpAndStopsAtTheFirstProblem) {
    struct Case {
        std::vector<std::string> args;
        bool stopAtHelp;
        OptionProblem problem;
        bool help;
        std::string name;
        // The raw argument as given, beside name, its part before '='; {"--slow=2"} gives "--slow"
        // and "--slow=2".
        std::string argument;
        std::string seen;
    };
    // Without stopAtHelp, -h or --help sets help and the walk goes on to report a later unknown
    // option; with it, help ends the walk, but an unknown option before --help still stops first
    // and help stays false.
    const Case cases[] = {
        {{}, false, OptionProblem::None, false, "", "", ""},
        {{"--port", "/dev/x", "--fast"},
         false,
         OptionProblem::None,
         false,
         "",
         "",
         "--port=/dev/x;--fast;"},
        {{"--port=a=b"}, false, OptionProblem::None, false, "", "", "--port=a=b;"},
        {{"--port="}, false, OptionProblem::None, false, "", "", "--port=;"},
        // A value that looks like an option is still the value.
        {{"--port", "--fast"}, false, OptionProblem::None, false, "", "", "--port=--fast;"},
        {{"--port"}, false, OptionProblem::NeedsValue, false, "--port", "--port", ""},
        {{"--fast=1"}, false, OptionProblem::TakesNoValue, false, "--fast", "--fast=1", ""},
        {{"--fast", "--slow=2", "--port", "p"},
         false,
         OptionProblem::Unknown,
         false,
         "--slow",
         "--slow=2",
         "--fast;"},
        // Only "--" arguments are split at '='.
        {{"x=1"}, false, OptionProblem::Unknown, false, "x=1", "x=1", ""},
        {{"-h", "--fast"}, false, OptionProblem::None, true, "", "", "--fast;"},
        {{"--help", "--bad"}, false, OptionProblem::Unknown, true, "--bad", "--bad", ""},
        {{"--help", "--bad"}, true, OptionProblem::None, true, "", "", ""},
        {{"--bad", "--help"}, true, OptionProblem::Unknown, false, "--bad", "--bad", ""},
        {{"--stop", "1", "--bad"},
         false,
         OptionProblem::None,
         false,
         "--stop",
         "--stop",
         "--stop=1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Scanned result = Scan(c.args, c.stopAtHelp);
        EXPECT_EQ(result.scan.problem, c.problem);
        EXPECT_EQ(result.scan.help, c.help);
        EXPECT_EQ(result.scan.name, c.name);
        EXPECT_EQ(result.scan.argument, c.argument);
        EXPECT_EQ(result.seen, c.seen);
    }
}

TEST(ParseSeconds, AcceptsFiniteSecondsWithinTheLimit) {
    struct Case {
        std::string text;
        double most;
        bool zeroAllowed;
        std::optional<double> seconds;
    };
    // A leading space is accepted, but trailing text, units, commas, hex, inf and nan are refused;
    // exactly the limit passes and just above it fails; zero passes only when allowed.
    const Case cases[] = {
        {"1", 60, false, 1.0},
        {"0.25", 60, false, 0.25},
        {" 2.5", 60, false, 2.5},
        {"1e1", 60, false, 10.0},
        {"60", 60, false, 60.0},
        {"60.001", 60, false, std::nullopt},
        {"0", 60, false, std::nullopt},
        {"0", 60, true, 0.0},
        {"0.0", 60, true, 0.0},
        {"-1", 60, true, std::nullopt},
        {"", 60, true, std::nullopt},
        {"5s", 60, true, std::nullopt},
        {"5 ", 60, true, std::nullopt},
        {"1,5", 60, true, std::nullopt},
        {"inf", 1e300, true, std::nullopt},
        {"nan", 60, true, std::nullopt},
        {"0x10", 60, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseSeconds(c.text, c.most, c.zeroAllowed), c.seconds);
    }
}

}  // namespace
}  // namespace harvold::tools
