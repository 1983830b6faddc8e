#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Command-line reading shared by harvold-cli and harvold-sim: the walk over
// "--name value", "--name=value" and flags, and durations in seconds. Each
// tool words its own messages.

namespace harvold::tools {

enum class OptionProblem {
    None,
    Unknown,       // no such option (or a stray argument)
    NeedsValue,    // the last argument lacks its value
    TakesNoValue,  // a flag given "=value"
};

struct OptionScan {
    OptionProblem problem = OptionProblem::None;
    bool help = false;  // --help or -h was given
    // The option the problem is about, or whose visit stopped the walk:
    std::string name;      // without "=value"
    std::string argument;  // the whole argument
};

// Whether the option `name` takes a value; no value for an unknown name.
using OptionLookup = std::function<std::optional<bool>(const std::string& name)>;
// Receives each option in order (flags with no value); false stops the walk.
using OptionVisit =
    std::function<bool(const std::string& name, const std::optional<std::string>& value)>;

// Walks `args`, handing every option to `visit`. "--help" and "-h" set `help`
// and, when `stopAtHelp`, end the walk. Stops at the first problem.
OptionScan ScanOptions(const std::vector<std::string>& args, const OptionLookup& lookup,
                       const OptionVisit& visit, bool stopAtHelp);

// Seconds, fractions allowed, finite, at most `most`; zero only when
// `zeroAllowed`.
std::optional<double> ParseSeconds(const std::string& text, double most, bool zeroAllowed);

}  // namespace harvold::tools
