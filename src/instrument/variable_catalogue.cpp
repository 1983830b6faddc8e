/*
 * Answers the live display's label and text lookups from each model's profile, found through
 * ProfileOf, plus fixed tables for probe and diagnostics names. Slot labels and default traces
 * take the first view or row matching the slot and probe type, so the order of the profile's
 * entries decides.
 */
#include "instrument/variable_catalogue.h"

#include "common/text_format.h"
#include "instrument/instrument_registry.h"

namespace harvold {
namespace {

// Indexed by probe type; ProbeName bounds the index by this array's size, so adding a name widens
// the accepted range.
constexpr const char* kProbeNames[] = {"IRGA", "WEL", "KAP2", "KAP1", "PAR", "LUX",
                                       "RUV",  "DYK", "RUS",  "OP",   "J4X", "MOB/ZIT"};

constexpr const char* kDiagnosticsLabels[VariableCatalogue::kDiagnosticsCount] = {
    "CO2Z A/D", "CO2M A/D", "ANT*10", "RH A/D", "RHT", "mvA", "mvB", "mvC", "mvD", "mvE", "ATMP"};

}  // namespace

std::string VariableCatalogue::InstrumentName(InstrumentType instrument) {
    return harvold::InstrumentName(instrument);
}

std::string VariableCatalogue::SlotLabel(InstrumentType instrument, int probe, int slot,
                                         bool longLabel) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr) {
        return std::string();
    }
    // Views of recorded slots are tried before live-only views, so a slot listed in both takes the
    // recorded view's label.
    const SlotView* view = FindSlotView(profile->slotViews, slot, probe);
    if (view == nullptr) {
        view = FindSlotView(profile->liveSlotViews, slot, probe);
    }
    return view == nullptr ? std::string()
                           : std::string(longLabel ? view->longLabel : view->shortLabel);
}

std::string VariableCatalogue::ProbeName(int probe) {
    constexpr int count = static_cast<int>(std::size(kProbeNames));
    return probe >= 0 && probe < count ? kProbeNames[probe] : "Error";
}

std::string VariableCatalogue::DiagnosticsLabel(InstrumentType instrument, int index) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr || !profile->diagnosticsBlocks) {
        return "Bad Mode";
    }
    if (index < 0 || index >= kDiagnosticsCount) {
        return "Bad Index";
    }
    return kDiagnosticsLabels[index];
}

// The first row with the code wins; an unknown instrument also gets the formatted unknown text.
std::string VariableCatalogue::ErrorCodeText(InstrumentType instrument, int code) {
    if (const InstrumentProfile* profile = ProfileOf(instrument)) {
        for (const ErrorCodeRow& row : profile->errorCodes) {
            if (row.code == code) {
                return std::string(row.text);
            }
        }
    }
    return FormatText("Unknown EC [%d]", code);
}

VariableCatalogue::Traces VariableCatalogue::DefaultTraces(InstrumentType instrument, int probe) {
    // Trace rows use kNoTraceSlot for empty traces; this assert lets their slots be returned as
    // they are.
    static_assert(kNoVariable == kNoTraceSlot);
    Traces traces{kNoVariable, kNoVariable, kNoVariable, kNoVariable};
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr) {
        return traces;
    }
    for (const TraceDefault& row : profile->defaultTraces) {
        if (row.probes.Contains(probe)) {
            return row.slots;
        }
    }
    // Only a profile with no trace rows at all falls back to its first four slot views; rows that
    // exist but miss the probe leave all four traces empty.
    if (profile->defaultTraces.empty()) {
        for (size_t i = 0; i < traces.size() && i < profile->slotViews.size(); ++i) {
            traces[i] = profile->slotViews[i].slot;
        }
    }
    return traces;
}

}  // namespace harvold
