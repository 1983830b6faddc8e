#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "instrument/graph_options_row.h"
#include "instrument/instrument_catalogue.h"
#include "settings/preference_settings.h"

// What the graph options dialog decides: which record slot each of its twelve
// check boxes stands for, how the four plotted variables change when a box is
// clicked, and what a change of the probe type does to them. The dialog
// only shows this state and forwards the user's actions.

namespace harvold {

// Where the four variables of each probe type are kept between runs.
class ProbeVariableStore {
  public:
    virtual ~ProbeVariableStore() = default;
    virtual void Write(int probe, const GraphVariables& variables) = 0;
    // nullopt when nothing is stored for that probe type yet.
    virtual std::optional<GraphVariables> Read(int probe) = 0;
};

// The store of the settings file. Reads go through a scratch copy of the record, so
// the caller's own variables stay those of its probe type until the dialog is accepted.
class SettingsProbeStore : public ProbeVariableStore {
  public:
    // Keeps the variables in the probe sections of `instrument`.
    SettingsProbeStore(const PreferenceSettings& settings, InstrumentType instrument)
        : settings_(settings), instrument_(instrument) {}
    void Write(int probe, const GraphVariables& variables) override;
    std::optional<GraphVariables> Read(int probe) override;

  private:
    const PreferenceSettings& settings_;
    InstrumentType instrument_;
};

inline constexpr const char* kTooManyVariablesMessage = "Only 4 Variables can be selected";
inline constexpr const char* kTooFewVariablesMessage = "Atleast 1 Variable must be selected";
inline constexpr const char* kNoVariableOnOkMessage = "At least one variable must be selected";

// Adds a slot to the first empty trace (nothing when all four are filled), keeping
// the filled entries first and in their order.
void AddGraphVariable(GraphVariables& variables, int slot);
// Removes the slot from every trace that plots it and closes the gaps.
void RemoveGraphVariable(GraphVariables& variables, int slot);

class GraphOptionsLogic {
  public:
    // Boxes in layout order: the first six form the left column, the rest the right.
    static constexpr int kBoxCount = kGraphOptionBoxes;

    struct Box {
        bool visible = false;
        bool checked = false;
        std::string label;
    };

    enum class ClickResult { Accepted, TooMany, TooFew };

    // False for an instrument outside the catalogue: the dialog is not shown then.
    static bool CanEdit(InstrumentType instrument);

    explicit GraphOptionsLogic(const GraphOptions& initial);

    InstrumentType instrument() const { return options_.instrument; }
    const GraphOptions& options() const { return options_; }
    bool changed() const { return changed_; }

    std::string Caption() const;
    std::array<Box, kBoxCount> Boxes() const;

    // The user set a box to `checked`. A refused click leaves the previous state,
    // and the caller shows the message for the result.
    ClickResult ClickBox(int box, bool checked);

    std::vector<std::string> AnalyserRangeItems() const;
    int AnalyserRangeSelection() const;
    bool AnalyserRangeEnabled() const;
    void SelectAnalyserRange(int position);

    // Empty unless the profile lets the probe type be chosen (the WID-7).
    std::vector<std::string> ProbeItems() const;
    bool ProbeEnabled() const;
    int ProbeSelection() const { return options_.probe; }
    void SelectProbe(int position, ProbeVariableStore& store);

    std::vector<std::string> PlotSpanItems() const;
    // -1 when the stored span has no item in the list.
    int PlotSpanSelection() const;
    void SelectPlotSpan(int position);

    // The message that keeps the dialog open on OK, if any.
    std::optional<std::string> RefuseOk() const;
    // Restore hands the values shown back as changed, even when nothing was edited.
    void MarkRestored() { changed_ = true; }
    // What the caller takes over: the values, when the dialog was accepted with a change.
    std::optional<GraphOptions> Outcome(bool accepted) const;

  private:
    std::optional<int> BoxSlot(int box) const;
    bool BoxVisible(int box) const;
    bool BoxChecked(int box) const;
    int CheckedBoxCount() const;
    int FilledVariableCount() const;

    GraphOptions options_;
    bool changed_ = false;
};

}  // namespace harvold
