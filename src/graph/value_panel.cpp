#include "graph/value_panel.h"

#include <charconv>
#include <span>

#include "instrument/instrument_registry.h"
#include "instrument/instrument_traits.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

struct ValueFormat {
    int slot;
    int decimals;
};

constexpr std::array<ValueFormat, 13> kKolva3Values{{
    {0, 0},
    {1, 2},
    {2, 2},
    {3, 2},
    {4, 2},
    {5, 2},
    {6, 2},
    {7, 2},
    {8, 2},
    {9, 0},
    {10, 2},
    {11, 2},
    {12, 2},
}};
constexpr std::array<ValueFormat, 12> kVoqValues{{
    {0, 0},
    {1, 2},
    {2, 2},
    {3, 2},
    {4, 2},
    {5, 2},
    {6, 2},
    {7, 2},
    {8, 2},
    {10, 2},
    {11, 2},
    {12, 2},
}};
constexpr std::array<ValueFormat, 13> kVoqLiveValues{{
    {0, 0},
    {1, 2},
    {2, 2},
    {3, 2},
    {4, 2},
    {5, 2},
    {6, 2},
    {7, 2},
    {8, 2},
    {10, 2},
    {11, 2},
    {12, 2},
    {14, 2},
}};
constexpr std::array<ValueFormat, 10> kMab6Values{{
    {0, 0},
    {2, 2},
    {5, 2},
    {6, 0},
    {7, 0},
    {8, 0},
    {9, 0},
    {10, 0},
    {14, 0},
    {15, 0},
}};
constexpr std::array<ValueFormat, 12> kLun3Values{{
    {0, 0},
    {1, 0},
    {2, 0},
    {3, 1},
    {4, 1},
    {5, 2},
    {6, 0},
    {7, 0},
    {8, 0},
    {9, 0},
    {10, 0},
    {14, 0},
}};
// WID-7 and DYK-2: these lines come first; slots 6..11 follow when the probe
// names them, then the pressure and the probe line.
constexpr std::array<ValueFormat, 3> kProbeFirstValues{{{0, 0}, {2, 2}, {5, 1}}};
constexpr int kFirstProbeSlot = 6;
constexpr int kLastProbeSlot = 11;
constexpr ValueFormat kProbePressure{14, 0};

// Indexed by InstrumentType; the VOQ's live layout is the extra row at the end.
constexpr auto kValueFormats = std::to_array<std::span<const ValueFormat>>({
    kKolva3Values,
    kMab6Values,
    kProbeFirstValues,
    kVoqValues,
    kLun3Values,
    kProbeFirstValues,
    kVoqLiveValues,
});
static_assert(kValueFormats.size() == kInstrumentCount + 1,
              "one layout per model, then the VOQ's live one");

std::span<const ValueFormat> FixedFormats(InstrumentType instrument, int logFlag) {
    return kValueFormats[instrument == kVoq && logFlag == 1 ? static_cast<size_t>(kInstrumentCount)
                                                            : ModelIndex(instrument)];
}

// The probe-dependent decimals of slots 6..11 on the WID-7.
int ProbeSlotDecimals(int slot, int probe) {
    return slot == 10 && probe == 11 ? 0 : 2;
}

}  // namespace

InstrumentType LabelInstrument(InstrumentType instrument, int logFlag, int probe) {
    return instrument == kDyk2 && logFlag == 0 && probe != VariableCatalogue::kPorometerProbe
               ? kWid7
               : instrument;
}

std::string FormatFixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string();
}

std::vector<ValueLine> ValuePanelLines(InstrumentType instrument, int logFlag, int probe,
                                       const std::array<float, kValueSlotCount>& values) {
    std::vector<ValueLine> lines;
    if (!IsBuiltInModel(instrument)) {
        // A registered model shows its slots as its profile says.
        if (const InstrumentProfile* profile = ProfileOf(instrument)) {
            for (const SlotView& view : profile->slotViews) {
                lines.push_back(
                    {view.slot, std::string(view.shortLabel),
                     FormatFixed(values[static_cast<size_t>(view.slot)], view.decimals)});
            }
        }
        return lines;
    }
    const bool probeSlots = TraitsOf(instrument).hasProbe;
    const InstrumentType labels =
        probeSlots ? LabelInstrument(instrument, logFlag, probe) : instrument;
    const int labelProbe = probeSlots ? probe : 0;
    auto add = [&](ValueFormat format) {
        lines.push_back({format.slot,
                         VariableCatalogue::SlotLabel(labels, labelProbe, format.slot, false),
                         FormatFixed(values[static_cast<size_t>(format.slot)], format.decimals)});
    };
    for (const ValueFormat& format : FixedFormats(instrument, logFlag)) {
        add(format);
    }
    if (!probeSlots) {
        return lines;
    }
    for (int slot = kFirstProbeSlot; slot <= kLastProbeSlot; ++slot) {
        if (!VariableCatalogue::SlotLabel(labels, labelProbe, slot, false).empty()) {
            add({slot, ProbeSlotDecimals(slot, probe)});
        }
    }
    add(kProbePressure);
    lines.push_back(
        {kProbeSlot, VariableCatalogue::SlotLabel(labels, labelProbe, kProbeSlot, false),
         VariableCatalogue::ProbeName(probe) + " [" + FormatFixed(values[kProbeSlot], 0) + "]"});
    return lines;
}

}  // namespace harvold
