#pragma once

#include <string>

#include "instrument/instrument_catalogue.h"
#include "settings/graph_settings.h"

// The settings a review takes from the settings file: the export's choice of
// year and the plot options the live chart would use for the file's
// instrument, whichever instrument is selected at the moment.

namespace harvold {

// The [EXPORT] "Year based on" setting; the file's year when it is unset.
int ReviewSeedYear(const std::string& iniPath);

// Analyser range, probe and graph variables of `instrument` as a connection
// to it would apply them; the instrument's defaults when the settings file
// has no section for it (which is then left unwritten).
GraphSettings ReviewGraphSettings(const std::string& iniPath, InstrumentType instrument);

}  // namespace harvold
