/*
 * Turns a received line into the text shown on the live display. StatusLineText handles banner
 * kinds first: it finds the registered model whose profile names that banner kind and formats that
 * model's version line. Other kinds are looked up in a small format table, and a kind found in
 * neither is returned as it came. The diagnostics helpers split a line into fields and pair each
 * field with its catalogue label under a title. PanelMessage appends the closing hint.
 */
#include "graph/status_text.h"

#include <array>

#include "common/text_format.h"
#include "graph/record_slots.h"
#include "instrument/instrument_registry.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

struct StatusFormat {
    LineKind kind;
    const char* format;
};

// The Windows-1252 degree sign, since the line is single-byte text.
constexpr std::array kStatusFormats{
    StatusFormat{LineKind::WarmUp,
                 "Warm Up [%s \xB0"
                 "C]"},
    StatusFormat{LineKind::Initialising, "Initialising [%s]"},
    StatusFormat{LineKind::Error, "Error : %s"},
    StatusFormat{LineKind::Zeroing, "Zeroing [%s]"},
};

// Only the second and third fields are used, as serial and version; the first is skipped. For the
// fields "x", "1042" and "3.1" the result is "<name> - SN1042 - V3.1". Any other field count gives
// the bad-version line.
std::string VersionText(InstrumentType instrument, const std::string& text) {
    const std::string name = VariableCatalogue::InstrumentName(instrument);
    const std::vector<std::string_view> fields = SplitFields(text);
    if (fields.size() != 3) {
        return FormatText("%s - Bad Version Info", name.c_str());
    }
    const std::string serial(fields[1]);
    const std::string version(fields[2]);
    return FormatText("%s - SN%s - V%s", name.c_str(), serial.c_str(), version.c_str());
}

}  // namespace

std::string StatusLineText(LineKind kind, const std::string& text) {
    if (IsBanner(kind)) {
        // A banner kind carries the version of the model whose banner it is.
        for (const InstrumentType model : RegisteredModels()) {
            if (ProfileOf(model)->banner.kind == kind) {
                return VersionText(model, text);
            }
        }
    }
    // The first entry with the kind wins. A banner kind that no registered model claims also falls
    // through to here.
    for (const StatusFormat& format : kStatusFormats) {
        if (format.kind == kind) {
            return FormatText(format.format, text.c_str());
        }
    }
    return text;
}

std::string DiagnosticsTitle(InstrumentType instrument, int position) {
    return FormatText("%s Diagnostics - [ %d ]",
                      VariableCatalogue::InstrumentName(instrument).c_str(), position);
}

std::optional<std::string> DiagnosticsListing(InstrumentType instrument, const std::string& title,
                                              const std::string& text) {
    const std::vector<std::string_view> fields = SplitFields(text);
    if (fields.size() != VariableCatalogue::kDiagnosticsCount) {
        return std::nullopt;
    }
    std::string listing = title + "\r\n\r\n";
    for (int i = 0; i < VariableCatalogue::kDiagnosticsCount; ++i) {
        const std::string label = VariableCatalogue::DiagnosticsLabel(instrument, i);
        const std::string value(fields[static_cast<size_t>(i)]);
        // "%-10s" pads each label on the right to ten characters, so the tabbed values line up
        // when the labels are short.
        listing += FormatText("\t%-10s\t%s\r\n", label.c_str(), value.c_str());
    }
    return listing;
}

std::string PanelMessage(const std::string& text) {
    return text + "\r\n\r\n\tClick in Window to clear...";
}

}  // namespace harvold
