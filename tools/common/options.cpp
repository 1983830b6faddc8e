/*
 * Splits each argument into a name and an optional value, asks `lookup` whether that name takes a
 * value, and hands the pair to `visit`. The value comes from "=value" or from the next argument.
 * ParseSeconds bounds a decimal read by WholeDecimal.
 */
#include "options.h"

#include "common/numbers.h"

namespace harvold::tools {

OptionScan ScanOptions(const std::vector<std::string>& args, const OptionLookup& lookup,
                       const OptionVisit& visit, bool stopAtHelp) {
    OptionScan scan;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Only arguments starting with "--" are split, at the first '=': "--out=a=b" gives "--out"
        // and "a=b", while "-o=x" is looked up whole.
        if (const size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (name == "--help" || name == "-h") {
            scan.help = true;
            if (stopAtHelp) {
                return scan;
            }
            continue;
        }
        const std::optional<bool> takesValue = lookup(name);
        // Set before the checks, so a problem or a false visit leaves these naming this option.
        scan.name = name;
        scan.argument = args[i];
        if (!takesValue) {
            scan.problem = OptionProblem::Unknown;
            return scan;
        }
        if (!*takesValue && value) {
            scan.problem = OptionProblem::TakesNoValue;
            return scan;
        }
        if (*takesValue && !value) {
            if (i + 1 >= args.size()) {
                scan.problem = OptionProblem::NeedsValue;
                return scan;
            }
            // The next argument is consumed as the value even when it starts with "--".
            value = args[++i];
        }
        if (!visit(name, value)) {
            return scan;
        }
    }
    // A full walk ends with these cleared and `problem` still None.
    scan.name.clear();
    scan.argument.clear();
    return scan;
}

std::optional<double> ParseSeconds(const std::string& text, double most, bool zeroAllowed) {
    const std::optional<double> value = WholeDecimal(text);
    // The bounds are inclusive: with most 60, "60" passes and "60.5" fails.
    if (!value || *value < 0 || *value > most || (*value == 0 && !zeroAllowed)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace harvold::tools
