#pragma once

#include <array>

// The plot options a chart takes: the live display from a connection, the
// review of a data file from the settings file.

namespace harvold {

struct GraphSettings {
    int plotSpan = 0;
    int analyserRange = 1;
    int probe = 0;
    std::array<int, 4> graphVar = {0, 1000, 1000, 1000};
};

}  // namespace harvold
