#include "instrument/variable_catalogue.h"

#include <cstdint>
#include <initializer_list>

#include "common/text_format.h"
#include "instrument/instrument_registry.h"

namespace harvold {
namespace {

constexpr uint32_t Bit(int n) {
    return uint32_t{1} << n;
}

// A set of instruments as a bit mask indexed by InstrumentType.
using InstrumentSet = uint32_t;

constexpr InstrumentSet Instruments(std::initializer_list<InstrumentType> ids) {
    InstrumentSet set = 0;
    for (InstrumentType id : ids) {
        set |= Bit(ToInt(id));
    }
    return set;
}

bool Contains(InstrumentSet set, InstrumentType id) {
    return IsKnownInstrument(id) && (set & Bit(ToInt(id))) != 0;
}

constexpr InstrumentSet kWid7Only = Instruments({kWid7});

constexpr const char* kProbeNames[] = {"IRGA", "WEL", "KAP2", "KAP1", "PAR", "LUX",
                                       "RUV",  "DYK", "RUS",  "OP",   "J4X", "MOB/ZIT"};

constexpr const char* kDiagnosticsLabels[VariableCatalogue::kDiagnosticsCount] = {
    "CO2Z A/D", "CO2M A/D", "ANT*10", "RH A/D", "RHT", "mvA", "mvB", "mvC", "mvD", "mvE", "ATMP"};

constexpr InstrumentSet kAllInstruments = Instruments({kKolva3, kMab6, kWid7, kVoq, kLun3, kDyk2});

struct ErrorCodeRow {
    int code;
    InstrumentSet instruments;
    const char* text;
};

constexpr ErrorCodeRow kErrorCodes[] = {
    {0, kAllInstruments, "OK [0]"},
    {1, kAllInstruments, "Zero too Low [1]"},
    {2, kAllInstruments, "CO2 too Low [2]"},
    {3, kAllInstruments, "Analyser T. too Low [3]"},
    {4, kAllInstruments, "Analyser T. too High [4]"},
    {5, kAllInstruments, "RHT too High (Risk Condensation) [5]"},
    {6, kWid7Only, "Battery too Low [6]"},
};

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

std::string VariableCatalogue::ErrorCodeText(InstrumentType instrument, int code) {
    for (const ErrorCodeRow& row : kErrorCodes) {
        if (row.code == code && Contains(row.instruments, instrument)) {
            return row.text;
        }
    }
    return FormatText("Unknown EC [%d]", code);
}

VariableCatalogue::Traces VariableCatalogue::DefaultTraces(InstrumentType instrument, int probe) {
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
    if (profile->defaultTraces.empty()) {
        for (size_t i = 0; i < traces.size() && i < profile->slotViews.size(); ++i) {
            traces[i] = profile->slotViews[i].slot;
        }
    }
    return traces;
}

}  // namespace harvold
