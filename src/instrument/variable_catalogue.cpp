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

// A set of WID-7 probe types. Rows that apply to every probe type, or to
// instruments without probes, use kAnyProbe; it also matches probe types
// outside the named ones.
struct ProbeSet {
    uint32_t bits;
    bool any;

    bool Contains(int probe) const {
        return any || (probe >= 0 && probe < 32 && (bits & Bit(probe)) != 0);
    }
};

constexpr ProbeSet kAnyProbe{0, true};

constexpr ProbeSet Probes(std::initializer_list<int> probes) {
    ProbeSet set{0, false};
    for (int probe : probes) {
        set.bits |= Bit(probe);
    }
    return set;
}

constexpr InstrumentSet kKolva3Voq = Instruments({kKolva3, kVoq});
constexpr InstrumentSet kMab6Only = Instruments({kMab6});
constexpr InstrumentSet kLun3Only = Instruments({kLun3});
constexpr InstrumentSet kDyk2Only = Instruments({kDyk2});
constexpr InstrumentSet kWid7Only = Instruments({kWid7});

struct SlotLabelRow {
    InstrumentSet instruments;
    ProbeSet probes;
    int slot;
    const char* shortLabel;
    const char* longLabel;
};

// The first row that matches decides, so a probe-specific WID-7 row comes
// before the row for "any other" probe type of the same slot.
constexpr SlotLabelRow kSlotLabels[] = {
    {kKolva3Voq, kAnyProbe, 0, "Cr", "CO2 Ref."},
    {kKolva3Voq, kAnyProbe, 1, "Cd", "CO2 Diff."},
    {kKolva3Voq, kAnyProbe, 2, "Hr", "H2O Ref."},
    {kKolva3Voq, kAnyProbe, 3, "mbd", "mb Diff."},
    {kKolva3Voq, kAnyProbe, 4, "Q", "PAR"},
    {kKolva3Voq, kAnyProbe, 5, "AirT", "Air T"},
    {kKolva3Voq, kAnyProbe, 6, "LAR", "Leaf Area"},
    {kKolva3Voq, kAnyProbe, 7, "V", "Flow"},
    {kKolva3Voq, kAnyProbe, 8, "E", "Evap."},
    {kKolva3Voq, kAnyProbe, 9, "LTC", "LT Cal."},
    {kKolva3Voq, kAnyProbe, 10, "LT", "Leaf T"},
    {kKolva3Voq, kAnyProbe, 11, "PN", "PN"},
    {kKolva3Voq, kAnyProbe, 12, "Ci", "Ci"},
    {kKolva3Voq, kAnyProbe, 14, "ATMP", "ATMP"},
    {kKolva3Voq, kAnyProbe, 15, "EC", "ECode"},

    {kMab6Only, kAnyProbe, 0, "Cr", "CO2 Ref."},
    {kMab6Only, kAnyProbe, 2, "Hr", "H2O Ref."},
    {kMab6Only, kAnyProbe, 5, "RHT", "RHT"},
    {kMab6Only, kAnyProbe, 6, "mv A", "mVolt A"},
    {kMab6Only, kAnyProbe, 7, "mv B", "mVolt B"},
    {kMab6Only, kAnyProbe, 8, "mv C", "mVolt C"},
    {kMab6Only, kAnyProbe, 9, "mv D", "mVolt D"},
    {kMab6Only, kAnyProbe, 10, "mv E", "mVolt E"},
    {kMab6Only, kAnyProbe, 14, "ATMP", "ATMP"},
    {kMab6Only, kAnyProbe, 15, "EC", "ECode"},

    {kLun3Only, kAnyProbe, 0, "CO2Z", "CO2 Zero"},
    {kLun3Only, kAnyProbe, 1, "CO2M", "Meas. CO2"},
    {kLun3Only, kAnyProbe, 2, "CO2C", "CO2 Conc."},
    {kLun3Only, kAnyProbe, 3, "ANT", "An. Temp"},
    {kLun3Only, kAnyProbe, 4, "mb", "mb"},
    {kLun3Only, kAnyProbe, 5, "RHT", "RHT"},
    {kLun3Only, kAnyProbe, 6, "mv1", "mVolt 1"},
    {kLun3Only, kAnyProbe, 7, "mv2", "mVolt 2"},
    {kLun3Only, kAnyProbe, 8, "mv3", "mVolt 3"},
    {kLun3Only, kAnyProbe, 9, "mv4", "mVolt 4"},
    {kLun3Only, kAnyProbe, 10, "mv5", "mVolt 5"},
    {kLun3Only, kAnyProbe, 14, "ATMP", "ATMP"},

    {kDyk2Only, kAnyProbe, 0, "Cr", "CO2 Ref."},
    {kDyk2Only, kAnyProbe, 2, "E", "Evap"},
    {kDyk2Only, kAnyProbe, 5, "DykT", "Dyk Temp"},
    {kDyk2Only, kAnyProbe, 6, "PAR", "PAR"},
    {kDyk2Only, kAnyProbe, 7, "mbI", "mb In"},
    {kDyk2Only, kAnyProbe, 8, "Tl", "Leaf Temp."},
    {kDyk2Only, kAnyProbe, 9, "mbO", "mb Out"},
    {kDyk2Only, kAnyProbe, 10, "V", "Flow"},
    {kDyk2Only, kAnyProbe, 11, "GS", "GS"},
    {kDyk2Only, kAnyProbe, 14, "ATMP", "ATMP"},

    {kWid7Only, kAnyProbe, 0, "Cr", "CO2 Ref."},
    {kWid7Only, Probes({11}), 2, "Hr", "Ref mb"},
    {kWid7Only, kAnyProbe, 2, "Hr", "H2O Ref."},
    {kWid7Only, Probes({11}), 5, "Ha", "AN mb"},
    {kWid7Only, kAnyProbe, 5, "RHT", "RHT"},
    {kWid7Only, Probes({0, 6}), 6, "mV1", "mVolt 1"},
    {kWid7Only, Probes({5}), 6, "LUX", "LUX"},
    {kWid7Only, Probes({9}), 6, "O2%", "% O2"},
    {kWid7Only, Probes({2, 3, 4, 7, 8, 10, 11}), 6, "PAR", "PAR"},
    {kWid7Only, Probes({0}), 7, "mV2", "mVolt 2"},
    {kWid7Only, Probes({1, 2, 3, 8, 9, 10}), 7, "%RH", "%RH"},
    {kWid7Only, Probes({7}), 7, "%RHi", "%RH In"},
    {kWid7Only, Probes({11}), 7, "E", "Evap"},
    {kWid7Only, Probes({0}), 8, "mV3", "mVolt 3"},
    {kWid7Only, Probes({1, 2, 3, 7, 8, 9, 10, 11}), 8, "T", "Temp."},
    {kWid7Only, Probes({0}), 9, "mV4", "mVolt 4"},
    {kWid7Only, Probes({7}), 9, "%RHo", "%RH Out"},
    {kWid7Only, Probes({8}), 9, "DC", "Delta C"},
    {kWid7Only, Probes({11}), 9, "Ca", "CO2 An"},
    {kWid7Only, Probes({0}), 10, "mV5", "mVolt 5"},
    {kWid7Only, Probes({7, 11}), 10, "V", "Flow"},
    {kWid7Only, Probes({8}), 10, "DT", "Time"},
    {kWid7Only, Probes({7}), 11, "GS", "GS"},
    {kWid7Only, Probes({8, 11}), 11, "SR", "Soil R."},
    {kWid7Only, kAnyProbe, 14, "ATMP", "ATMP"},
};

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

constexpr int kNone = VariableCatalogue::kNoVariable;

struct TraceRow {
    InstrumentSet instruments;
    ProbeSet probes;
    VariableCatalogue::Traces traces;
};

// First match decides: the WID-7 row for any other probe type comes last.
constexpr TraceRow kDefaultTraces[] = {
    {kKolva3Voq, kAnyProbe, {0, 2, 11, 12}},
    {kMab6Only, kAnyProbe, {0, 6, 7, 8}},
    {kLun3Only, kAnyProbe, {2, 4, 1, 0}},
    {kDyk2Only, kAnyProbe, {2, 11, 7, 9}},
    {kWid7Only, Probes({0}), {0, 2, 6, 7}},
    {kWid7Only, Probes({1}), {0, 7, 8, kNone}},
    {kWid7Only, Probes({2, 3, 9, 10}), {0, 6, 7, 8}},
    {kWid7Only, Probes({4, 5, 6}), {0, 6, kNone, kNone}},
    {kWid7Only, Probes({7}), {0, 7, 9, 11}},
    {kWid7Only, Probes({8}), {0, 8, 9, 11}},
    {kWid7Only, Probes({11}), {0, 9, 10, 11}},
    {kWid7Only, kAnyProbe, {0, kNone, kNone, kNone}},
};

}  // namespace

std::string VariableCatalogue::InstrumentName(InstrumentType instrument) {
    return harvold::InstrumentName(instrument);
}

std::string VariableCatalogue::SlotLabel(InstrumentType instrument, int probe, int slot,
                                         bool longLabel) {
    if (!IsBuiltInModel(instrument)) {
        if (const InstrumentProfile* profile = ProfileOf(instrument)) {
            for (const SlotView& view : profile->slotViews) {
                if (view.slot == slot) {
                    return std::string(longLabel ? view.longLabel : view.shortLabel);
                }
            }
        }
        return std::string();
    }
    for (const SlotLabelRow& row : kSlotLabels) {
        if (row.slot == slot && Contains(row.instruments, instrument) &&
            row.probes.Contains(probe)) {
            return longLabel ? row.longLabel : row.shortLabel;
        }
    }
    return std::string();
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
    if (!IsBuiltInModel(instrument)) {
        Traces traces{kNoVariable, kNoVariable, kNoVariable, kNoVariable};
        if (const InstrumentProfile* profile = ProfileOf(instrument)) {
            for (size_t i = 0; i < traces.size() && i < profile->slotViews.size(); ++i) {
                traces[i] = profile->slotViews[i].slot;
            }
        }
        return traces;
    }
    for (const TraceRow& row : kDefaultTraces) {
        if (Contains(row.instruments, instrument) && row.probes.Contains(probe)) {
            return row.traces;
        }
    }
    return {kNoVariable, kNoVariable, kNoVariable, kNoVariable};
}

}  // namespace harvold
