#pragma once

#include <array>
#include <string>
#include <vector>

#include "graph/record_slots.h"
#include "instrument/instrument_catalogue.h"

// The column of current values beside the chart and the names beside them.

namespace harvold {

// The model whose views show the records: the instrument itself, or the
// model its profile names for transfer records taken with another probe
// than its porometer.
InstrumentType LabelInstrument(InstrumentType instrument, int logFlag, int probe);

struct ValueLine {
    int slot = 0;
    std::string name;
    std::string text;
};

// The value lines, top to bottom, for the instrument's records.
std::vector<ValueLine> ValuePanelLines(InstrumentType instrument, int logFlag, int probe,
                                       const std::array<float, kValueSlotCount>& values);

// printf's "%.Nf" without its dependence on the C locale's decimal point.
std::string FormatFixed(double value, int decimals);

}  // namespace harvold
