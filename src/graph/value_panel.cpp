/*
 * Chooses the profile and view table that name a record's values, then builds one panel line per
 * shown slot. For probe instruments, a line naming the probe follows. Numbers are formatted with
 * std::to_chars, so the decimal point never follows the C locale.
 */
#include "graph/value_panel.h"

#include <charconv>
#include <span>

#include "instrument/instrument_registry.h"
#include "instrument/variable_catalogue.h"

namespace harvold {

// The other model is taken only when the profile exists and names one, logFlag is 0, and the probe
// is not the porometer probe. Otherwise the instrument itself stands.
InstrumentType LabelInstrument(InstrumentType instrument, int logFlag, int probe) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr || profile->otherProbesModel == kNoInstrument || logFlag != 0 ||
        probe == profile->traits.porometerProbe) {
        return instrument;
    }
    return profile->otherProbesModel;
}

std::string FormatFixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    // Returns empty text when the value does not fit. For example, 1e70 needs 71 digits in fixed
    // form, more than the 64-character buffer holds.
    return error == std::errc() ? std::string(buffer.data(), end) : std::string();
}

std::vector<ValueLine> ValuePanelLines(InstrumentType instrument, int logFlag, int probe,
                                       const std::array<float, kValueSlotCount>& values) {
    std::vector<ValueLine> lines;
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr) {
        return lines;
    }
    const bool probeSlots = profile->traits.hasProbe;
    // hasProbe is read from the instrument's own profile, before any switch to the other model.
    if (probeSlots && LabelInstrument(instrument, logFlag, probe) != instrument) {
        profile = ProfileOf(profile->otherProbesModel);
        if (profile == nullptr) {
            return lines;
        }
    }
    const std::span<const SlotView> views =
        logFlag == ToInt(ConnectionMode::Log) && !profile->liveSlotViews.empty()
            ? profile->liveSlotViews
            : profile->slotViews;
    // Records without a probe are shown whatever their probe slot holds.
    const int viewProbe = probeSlots ? probe : 0;
    for (const SlotView& view : views) {
        const bool probeLine = probeSlots && view.slot == kProbeSlot;
        // Only the view that FindSlotView picks for this slot and probe gets a line, so a slot
        // with several probe-specific views is listed once. Hidden values and the probe slot are
        // skipped here.
        if (!probeLine && view.decimals != kHiddenValue &&
            FindSlotView(views, view.slot, viewProbe) == &view) {
            lines.push_back({view.slot, std::string(view.shortLabel),
                             FormatFixed(values[static_cast<size_t>(view.slot)], view.decimals)});
        }
    }
    if (probeSlots) {
        // Last comes the probe, by its name.
        const SlotView* view = FindSlotView(views, kProbeSlot, probe);
        lines.push_back({kProbeSlot, std::string(view != nullptr ? view->shortLabel : ""),
                         VariableCatalogue::ProbeName(probe) + " [" +
                             FormatFixed(values[kProbeSlot], 0) + "]"});
    }
    return lines;
}

}  // namespace harvold
