#pragma once

#include "instrument/instrument_catalogue.h"

// The value range each plotted slot is scaled to, as the model's profile
// says per slot and probe type, and per analyser range code for CO2.

namespace harvold {

struct AxisRange {
    int max = 1000;
    int min = 0;

    bool operator==(const AxisRange&) const = default;
};

// Top of the chart for a CO2 slot: 1000, 5000, 10000, 20000 or 50000 for codes
// 0 and 2..5, 2000 for any other code.
int AnalyserRangeMax(int analyserRange);

// (1000, 0) for a slot without an entry.
AxisRange LookUpAxisRange(InstrumentType instrument, int slot, int analyserRange, int probe);

}  // namespace harvold
