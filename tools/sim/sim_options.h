#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "instrument/instrument_catalogue.h"

// Command line of harvold-sim.

namespace harvold::sim {

enum class Fault { None, Garbage, Length, Char, Silence, NoPorometer, Unplug, Replug };

struct Options {
    InstrumentType model = kWid7;
    bool live = false;
    // --dump N: stored records before the end marker.
    long dumpCount = 0;
    // Start this many seconds after launch instead of when the port is opened.
    std::optional<double> delaySeconds;
    double everySeconds = 1.0;
    // Live records to send before going quiet; none = no limit.
    std::optional<long> count;
    bool fast = false;
    bool statusLines = true;
    bool repeat = false;
    Fault fault = Fault::None;
    // The fault strikes after this many good records.
    long faultAfter = 1;
    long garbageBytes = 16;
    // --fault replug: seconds between the unplug and the new terminal.
    double replugAfterSeconds = 2.0;
    std::uint32_t seed = 1;
    std::string linkPath;
    // WID-7 and DYK-2 probe types, used in turn, each for probeRun records.
    std::vector<int> probes;
    long probeRun = 5;
};

struct ParsedCommandLine {
    std::optional<Options> options;  // none: print help or the error
    bool help = false;
    std::string error;
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace harvold::sim
