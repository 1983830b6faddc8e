#pragma once

#include <array>

#include "instrument/instrument_catalogue.h"

// What the connection engine hands the live display: how to set up the chart,
// and how to show each record.

namespace harvold {

struct DisplayConfiguration {
    InstrumentType instrument = kKolva3;
    int probe = 0;
    // A Log clears the chart and shows record markers; a Transfer keeps the chart.
    ConnectionMode mode = ConnectionMode::Transfer;
    // 1..3 gives 150, 300 or 600 records, any other 80.
    int plotSpan = 0;
    int analyserRange = 1;
    // Value slots of the four traces; 1000 = no variable.
    std::array<int, 4> graphVar = {0, 1000, 1000, 1000};
    // With a Log: the Log goes on (its probe changed); the records on
    // the chart stay.
    bool keepChart = false;

    bool operator==(const DisplayConfiguration&) const = default;
};

struct RecordMarks {
    // The record went into the data file: the chart marks it with a cross.
    bool stored = false;
    // The status line shows the record.
    bool showStatus = true;
};

}  // namespace harvold
