#pragma once

#include <optional>
#include <string>

#include "instrument/instrument_catalogue.h"
#include "instrument/line_kind.h"

// The texts of the live display's status line and message panel.

namespace harvold {

// The status line for every kind but the diagnostics listing: a version line
// (kinds 1..4), a warm-up, initialising, error or zeroing line (6..9), or the
// text itself.
std::string StatusLineText(LineKind kind, const std::string& text);

// "<instrument> Diagnostics - [ <position> ]".
std::string DiagnosticsTitle(InstrumentType instrument, int position);

// The panel listing of a diagnostics line: the title, then one labelled line
// per value. Empty when the line does not hold exactly eleven values.
std::optional<std::string> DiagnosticsListing(InstrumentType instrument, const std::string& title,
                                              const std::string& text);

// A message for the panel, followed by the hint on how to close it.
std::string PanelMessage(const std::string& text);

}  // namespace harvold
