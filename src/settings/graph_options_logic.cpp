/*
 * Turns the graph options dialog's clicks and list choices into edits of its own GraphOptions
 * copy, and raises changed_ when an edit is applied. Each box maps through the instrument's
 * profile row to a record slot. A box shows only when that slot has a label for the current probe,
 * and it is checked when the slot is among the four graph variables. The variables stay packed,
 * with filled entries first and kNone after them, so adding a slot fills the first gap. Changing
 * the probe saves the old probe's variables through a ProbeVariableStore and loads the new probe's
 * variables or the catalogue defaults.
 */
#include "settings/graph_options_logic.h"

#include <algorithm>
#include <tuple>

#include "common/text_format.h"
#include "instrument/instrument_registry.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

constexpr int kNone = PreferenceSettings::kNoVariable;
// Four, the trace count of GraphVariables; ClickBox refuses to check a box beyond it.
constexpr int kVariableCount = static_cast<int>(std::tuple_size_v<GraphVariables>);
// Indexed by analyserRange, so a list position is the stored range value.
constexpr std::array<const char*, 6> kAnalyserRanges = {"1000 ppm",   "2000 ppm",   "5000 ppm",
                                                        "10,000 ppm", "20,000 ppm", "50,000 ppm"};
// The only item listed when the profile fixes the range; AnalyserRangeSelection then reports
// position 0.
constexpr const char* kFixedAnalyserRange = "2000 ppm";

// Indexed by probe: a list position is the probe number passed to the store and to DefaultTraces.
constexpr std::array<const char*, 12> kProbeTypes = {
    "IRGA", "WEL-4 , RH/T", "KAP2 (PAR)", "KAP1 (LUX)", "PAR",       "PAR (LUX)",
    "RUV",  "DYK",          "RUS",        "O2",         "RHT (J4X)", "MOB/ZIT"};

// Indexed by plotSpan; a stored span outside 0..3 leaves the list without a selection.
constexpr std::array<const char*, 4> kPlotSpans = {"80 Records", "150 Records", "300 Records",
                                                   "600 Records"};

// An unknown instrument is never edited (CanEdit); it reads as a row without boxes.
const GraphOptionsRow& Row(InstrumentType instrument) {
    static const GraphOptionsRow kNoOptions;
    const InstrumentProfile* profile = ProfileOf(instrument);
    return profile != nullptr ? profile->graphOptions : kNoOptions;
}

// Moves the filled entries to the front, keeping their order.
void Compact(GraphVariables& variables) {
    // Stable, so {5, kNone, 7, kNone} becomes {5, 7, kNone, kNone} and the remaining traces keep
    // their plot order.
    std::stable_partition(variables.begin(), variables.end(),
                          [](int slot) { return slot != kNone; });
}

template <size_t N>
std::vector<std::string> Items(const std::array<const char*, N>& texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

}  // namespace

void AddGraphVariable(GraphVariables& variables, int slot) {
    // Packing first makes the first kNone the start of the only gap: {5, kNone, 7, kNone} plus 9
    // gives {5, 7, 9, kNone}. With no gap the slot is dropped without notice, so ClickBox checks
    // the count beforehand.
    Compact(variables);
    auto empty = std::find(variables.begin(), variables.end(), kNone);
    if (empty != variables.end()) {
        *empty = slot;
    }
}

void RemoveGraphVariable(GraphVariables& variables, int slot) {
    // Every occurrence is cleared, then packing closes the gap: {5, 7, 9, kNone} minus 7 gives {5,
    // 9, kNone, kNone}.
    std::replace(variables.begin(), variables.end(), slot, kNone);
    Compact(variables);
}

bool GraphOptionsLogic::CanEdit(InstrumentType instrument) {
    const std::array<int, kBoxCount>& slots = Row(instrument).boxSlots;
    // An instrument whose row maps every box to kNoBox has nothing to edit.
    return std::any_of(slots.begin(), slots.end(), [](int slot) { return slot != kNoBox; });
}

void SettingsProbeStore::Write(int probe, const GraphVariables& variables) {
    // The copy is needed because settings_ is const, and it leaves the caller's record and its
    // graphVar untouched. Only the instrument is swapped in, so the section name follows the
    // store's instrument.
    PreferenceSettings scratch = settings_;
    scratch.instrument = instrument_;
    scratch.WriteGraphVariables(probe, variables);
}

std::optional<GraphVariables> SettingsProbeStore::Read(int probe) {
    PreferenceSettings scratch = settings_;
    scratch.instrument = instrument_;
    // ReadProbeGraphVariables gives 1 only for a model with per-probe variables whose section
    // exists; otherwise nothing counts as stored.
    if (scratch.ReadProbeGraphVariables(probe) != 1) {
        return std::nullopt;
    }
    // The copy's graphVar now holds the values read from the section, already repaired.
    return scratch.graphVar;
}

GraphOptionsLogic::GraphOptionsLogic(const GraphOptions& initial) : options_(initial) {}

std::string GraphOptionsLogic::Caption() const {
    return FormatText("Graphing preferences for %s", InstrumentName(options_.instrument).c_str());
}

// nullopt for an index outside 0..kBoxCount-1 or for a box the row marks kNoBox.
std::optional<int> GraphOptionsLogic::BoxSlot(int box) const {
    if (box < 0 || box >= kBoxCount) {
        return std::nullopt;
    }
    const int slot = Row(options_.instrument).boxSlots[static_cast<size_t>(box)];
    return slot == kNoBox ? std::nullopt : std::optional<int>(slot);
}

// A box is shown when it stands for a slot that has a name for the current probe.
bool GraphOptionsLogic::BoxVisible(int box) const {
    const std::optional<int> slot = BoxSlot(box);
    // The label is looked up for the current probe, so a probe change can show or hide boxes while
    // the row stays the same.
    return slot &&
           !VariableCatalogue::SlotLabel(options_.instrument, options_.probe, *slot, true).empty();
}

bool GraphOptionsLogic::BoxChecked(int box) const {
    const std::optional<int> slot = BoxSlot(box);
    // A hidden box never counts as checked, even when its slot is stored among the variables.
    return slot && BoxVisible(box) &&
           std::find(options_.graphVar.begin(), options_.graphVar.end(), *slot) !=
               options_.graphVar.end();
}

// Only visible checked boxes count, so a slot stored without a visible box does not count toward
// the minimum of one.
int GraphOptionsLogic::CheckedBoxCount() const {
    int count = 0;
    for (int box = 0; box < kBoxCount; ++box) {
        count += BoxChecked(box) ? 1 : 0;
    }
    return count;
}

int GraphOptionsLogic::FilledVariableCount() const {
    return static_cast<int>(std::count_if(options_.graphVar.begin(), options_.graphVar.end(),
                                          [](int slot) { return slot != kNone; }));
}

std::array<GraphOptionsLogic::Box, GraphOptionsLogic::kBoxCount> GraphOptionsLogic::Boxes() const {
    std::array<Box, kBoxCount> boxes;
    for (int box = 0; box < kBoxCount; ++box) {
        Box& shown = boxes[static_cast<size_t>(box)];
        // Visibility is settled first; the label is looked up only for visible boxes, for which
        // BoxVisible has already shown that the slot exists.
        shown.visible = BoxVisible(box);
        shown.checked = BoxChecked(box);
        if (shown.visible) {
            shown.label = VariableCatalogue::SlotLabel(options_.instrument, options_.probe,
                                                       *BoxSlot(box), true);
        }
    }
    return boxes;
}

GraphOptionsLogic::ClickResult GraphOptionsLogic::ClickBox(int box, bool checked) {
    const std::optional<int> slot = BoxSlot(box);
    // An unmapped box, a hidden box or a click that matches the current state needs no edit of the
    // variables.
    if (!slot || !BoxVisible(box) || checked == BoxChecked(box)) {
        changed_ = true;
        return ClickResult::Accepted;
    }
    if (checked) {
        // Counted on the traces, not the boxes: a stored variable without a visible box
        // still takes a trace, and a fifth box would otherwise look checked but not plot.
        if (FilledVariableCount() >= kVariableCount) {
            return ClickResult::TooMany;
        }
        AddGraphVariable(options_.graphVar, *slot);
    } else {
        // Unchecking the last visible checked box is refused. With boxes 2 and 5 checked,
        // unchecking 5 passes (count 2), and a later uncheck of 2 returns TooFew.
        if (CheckedBoxCount() <= 1) {
            return ClickResult::TooFew;
        }
        RemoveGraphVariable(options_.graphVar, *slot);
    }
    changed_ = true;
    return ClickResult::Accepted;
}

std::vector<std::string> GraphOptionsLogic::AnalyserRangeItems() const {
    if (!AnalyserRangeEnabled()) {
        return {kFixedAnalyserRange};
    }
    return Items(kAnalyserRanges);
}

int GraphOptionsLogic::AnalyserRangeSelection() const {
    if (!AnalyserRangeEnabled()) {
        return 0;
    }
    // A stored range outside 0..5 gives -1, no selection, rather than a position past the list.
    const bool listed = options_.analyserRange >= 0 &&
                        options_.analyserRange < static_cast<int>(kAnalyserRanges.size());
    return listed ? options_.analyserRange : -1;
}

bool GraphOptionsLogic::AnalyserRangeEnabled() const {
    return Row(options_.instrument).rangeSelectable;
}

void GraphOptionsLogic::SelectAnalyserRange(int position) {
    // Positions off the list and a reselection of the current item are ignored, so changed_ rises
    // only on a real change.
    if (!AnalyserRangeEnabled() || position < 0 ||
        position >= static_cast<int>(kAnalyserRanges.size()) ||
        position == options_.analyserRange) {
        return;
    }
    options_.analyserRange = position;
    changed_ = true;
}

std::vector<std::string> GraphOptionsLogic::ProbeItems() const {
    if (!ProbeEnabled()) {
        return {};
    }
    return Items(kProbeTypes);
}

bool GraphOptionsLogic::ProbeEnabled() const {
    return Row(options_.instrument).probeSelectable;
}

void GraphOptionsLogic::SelectProbe(int position, ProbeVariableStore& store) {
    if (!ProbeEnabled() || position < 0 || position >= static_cast<int>(kProbeTypes.size()) ||
        position == options_.probe) {
        return;
    }
    // Edits made for the old probe type would be lost otherwise.
    if (changed_) {
        store.Write(options_.probe, options_.graphVar);
    }
    options_.probe = position;
    // Stored variables take precedence; with none stored, the catalogue defaults for the new probe
    // apply, so the boxes always match the probe just chosen.
    const std::optional<GraphVariables> stored = store.Read(position);
    options_.graphVar =
        stored ? *stored : VariableCatalogue::DefaultTraces(options_.instrument, position);
    // Set even when the loaded variables equal the old ones, because the probe itself changed.
    changed_ = true;
}

std::vector<std::string> GraphOptionsLogic::PlotSpanItems() const {
    return Items(kPlotSpans);
}

int GraphOptionsLogic::PlotSpanSelection() const {
    const bool listed =
        options_.plotSpan >= 0 && options_.plotSpan < static_cast<int>(kPlotSpans.size());
    return listed ? options_.plotSpan : -1;
}

void GraphOptionsLogic::SelectPlotSpan(int position) {
    if (position < 0 || position >= static_cast<int>(kPlotSpans.size()) ||
        position == options_.plotSpan) {
        return;
    }
    options_.plotSpan = position;
    changed_ = true;
}

std::optional<std::string> GraphOptionsLogic::RefuseOk() const {
    // Counts visible boxes only, so variables stored just for hidden boxes do not let OK through.
    if (CheckedBoxCount() == 0) {
        return std::string(kNoVariableOnOkMessage);
    }
    return std::nullopt;
}

std::optional<GraphOptions> GraphOptionsLogic::Outcome(bool accepted) const {
    // Cancel, or OK with no edit and no MarkRestored, leaves the caller's values as they were.
    if (!accepted || !changed_) {
        return std::nullopt;
    }
    return options_;
}

}  // namespace harvold
