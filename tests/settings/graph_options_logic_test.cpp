/*
 * Covers GraphOptionsLogic, which turns the four stored graph variables (slot numbers, or kNone
 * for an empty trace) into check boxes for the instrument and probe in use. It enforces between
 * one and four variables when boxes are clicked and supplies the items and selections of the
 * analyser range, plot span and probe lists. Switching probes goes through a ProbeVariableStore:
 * FakeProbeStore records the calls here, and SettingsProbeStore is checked against
 * PreferenceSettings. Options, CheckedBoxes and VisibleBoxes build the input and flatten box state
 * into index lists.
 */
#include "settings/graph_options_logic.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace harvold {
namespace {

// A GraphVariables entry holding kNone is an unused trace; AddGraphVariable fills the first such
// entry.
constexpr int kNone = PreferenceSettings::kNoVariable;
using Result = GraphOptionsLogic::ClickResult;

// Box positions in layout order (left column, then right column).
constexpr int kBoxCr = 0;       // slot 0 everywhere
constexpr int kBoxSecond = 1;   // slot 1 on KOLVA-3, VOQ, LUN-3
constexpr int kBoxRht = 5;      // slot 5 everywhere
constexpr int kBoxRight1 = 6;   // slot 7 on KOLVA-3/VOQ, slot 6 elsewhere
constexpr int kBoxRight3 = 8;   // slot 8, not on KOLVA-3/VOQ
constexpr int kBoxRight6 = 11;  // slot 12 on KOLVA-3/VOQ, slot 11 on WID-7/DYK-2

// Only the fields these tests read are set; the other members keep GraphOptions' defaults.
GraphOptions Options(InstrumentType instrument, GraphVariables vars, int probe = 0, int range = 1,
                     int span = 0) {
    GraphOptions options;
    options.instrument = instrument;
    options.graphVar = vars;
    options.probe = probe;
    options.analyserRange = range;
    options.plotSpan = span;
    return options;
}

// Yields box indices in layout order, not slot numbers, so results compare directly with the kBox
// constants.
std::vector<int> CheckedBoxes(const GraphOptionsLogic& logic) {
    std::vector<int> checked;
    const auto boxes = logic.Boxes();
    for (int box = 0; box < GraphOptionsLogic::kBoxCount; ++box) {
        if (boxes[static_cast<size_t>(box)].checked) {
            checked.push_back(box);
        }
    }
    return checked;
}

std::vector<int> VisibleBoxes(const GraphOptionsLogic& logic) {
    std::vector<int> visible;
    const auto boxes = logic.Boxes();
    for (int box = 0; box < GraphOptionsLogic::kBoxCount; ++box) {
        if (boxes[static_cast<size_t>(box)].visible) {
            visible.push_back(box);
        }
    }
    return visible;
}

// Read answers from stored and gives nullopt for a probe never written, which makes the logic fall
// back to defaults. writes keeps every Write call in order so tests can count them and check their
// contents.
class FakeProbeStore : public ProbeVariableStore {
  public:
    void Write(int probe, const GraphVariables& variables) override {
        writes.emplace_back(probe, variables);
        stored[probe] = variables;
    }
    std::optional<GraphVariables> Read(int probe) override {
        auto found = stored.find(probe);
        return found == stored.end() ? std::nullopt : std::optional(found->second);
    }
    std::map<int, GraphVariables> stored;
    std::vector<std::pair<int, GraphVariables>> writes;
};

// Removing an entry closes the gap by moving later entries forward and filling the end with kNone.
// Adding uses the first kNone, and an add to a full set or a remove of an absent slot changes
// nothing. Gaps and repeats are normalised, so removing 3 from {0, 3, 3, 4} drops both copies and
// gives {0, 4, kNone, kNone}.
TEST(GraphVariablesTest, AddAndRemoveKeepFilledEntriesFirstInOrder) {
    struct Case {
        GraphVariables before;
        bool add;
        int slot;
        GraphVariables after;
    };
    const Case cases[] = {
        {{0, 2, 11, 12}, false, 2, {0, 11, 12, kNone}},
        {{0, 11, 12, kNone}, true, 5, {0, 11, 12, 5}},
        {{0, 2, 11, 12}, true, 5, {0, 2, 11, 12}},  // full: nothing happens
        {{0, 2, 11, 12}, false, 0, {2, 11, 12, kNone}},
        {{0, 2, 11, 12}, false, 12, {0, 2, 11, kNone}},
        {{0, 2, kNone, kNone}, false, 7, {0, 2, kNone, kNone}},  // not plotted
        // A hand-edited file may leave gaps and repeats; they do not survive an edit.
        {{0, kNone, kNone, 5}, true, 7, {0, 5, 7, kNone}},
        {{0, 3, 3, 4}, false, 3, {0, 4, kNone, kNone}},
    };
    for (const Case& c : cases) {
        GraphVariables vars = c.before;
        if (c.add) {
            AddGraphVariable(vars, c.slot);
        } else {
            RemoveGraphVariable(vars, c.slot);
        }
        EXPECT_EQ(vars, c.after) << (c.add ? "add " : "remove ") << c.slot;
    }
}

TEST(GraphOptionsLogicTest, BoxesFollowTheInstrumentsSlotMap) {
    struct Case {
        InstrumentType instrument;
        int probe;
        GraphVariables vars;
        std::vector<int> visible;
        std::vector<int> checked;
    };
    // The same slot can land on different boxes: slot 7 checks box 6 on the VOQ but box 7 on the
    // MAB-6. Hidden boxes also vary, for example the MAB-6 shows neither box 1 nor box 11.
    const Case cases[] = {
        // Slot 7 is the first right-hand box on the VOQ, slot 6 on the MAB-6.
        {kVoq, 0, {7, kNone, kNone, kNone}, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11}, {kBoxRight1}},
        {kMab6, 0, {6, kNone, kNone, kNone}, {0, 2, 5, 6, 7, 8, 9, 10}, {kBoxRight1}},
        {kMab6, 0, {7, kNone, kNone, kNone}, {0, 2, 5, 6, 7, 8, 9, 10}, {7}},
        {kKolva3, 0, {0, 2, 11, 12}, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11}, {0, 2, 10, 11}},
        {kLun3, 0, {5, kNone, kNone, kNone}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {kBoxRht}},
        {kDyk2, 7, {2, 11, 7, 9}, {0, 2, 5, 6, 7, 8, 9, 10, 11}, {2, 7, 9, 11}},
        // WID-7 boxes follow the probe: probe 1 names only slots 7 and 8 on the right.
        {kWid7, 1, {0, 7, 8, kNone}, {0, 2, 5, 7, 8}, {0, 7, 8}},
        {kWid7, 0, {0, 2, 6, 7}, {0, 2, 5, 6, 7, 8, 9, 10}, {0, 2, 6, 7}},
        {kWid7, 11, {0, 9, 10, 11}, {0, 2, 5, 6, 7, 8, 9, 10, 11}, {0, 9, 10, 11}},
        // A stored slot with no box (slot 1 on the MAB-6) checks nothing.
        {kMab6, 0, {1, kNone, kNone, kNone}, {0, 2, 5, 6, 7, 8, 9, 10}, {}},
    };
    for (const Case& c : cases) {
        const GraphOptionsLogic logic(Options(c.instrument, c.vars, c.probe));
        EXPECT_EQ(VisibleBoxes(logic), c.visible) << "instrument " << ToInt(c.instrument);
        EXPECT_EQ(CheckedBoxes(logic), c.checked) << "instrument " << ToInt(c.instrument);
    }
}

// Captions and labels come from the instrument; on the WID-7 with probe 11, boxes 2 and kBoxRht
// carry probe-specific labels.
TEST(GraphOptionsLogicTest, BoxLabelsAndCaption) {
    const GraphOptionsLogic voq(Options(kVoq, {0, kNone, kNone, kNone}));
    EXPECT_EQ(voq.Caption(), "Graphing preferences for VOQ");
    EXPECT_EQ(voq.Boxes()[kBoxCr].label, "CO2 Ref.");
    EXPECT_EQ(voq.Boxes()[kBoxRight1].label, "Flow");
    EXPECT_EQ(voq.Boxes()[kBoxRight6].label, "Ci");

    const GraphOptionsLogic wid(Options(kWid7, {0, kNone, kNone, kNone}, 11));
    EXPECT_EQ(wid.Boxes()[2].label, "Ref mb");
    EXPECT_EQ(wid.Boxes()[kBoxRht].label, "AN mb");
}

// With four entries filled, checking a fifth box returns TooMany and leaves graphVar, the box
// state and changed untouched. Once one is removed, the new slot is appended at the end.
TEST(GraphOptionsLogicTest, FifthVariableIsRefusedAndLastCannotBeRemoved) {
    GraphOptionsLogic logic(Options(kKolva3, {0, 2, 11, 12}));
    EXPECT_EQ(logic.ClickBox(kBoxSecond, true), Result::TooMany);
    EXPECT_EQ(logic.options().graphVar, (GraphVariables{0, 2, 11, 12}));
    EXPECT_EQ(CheckedBoxes(logic).size(), 4u);
    EXPECT_FALSE(logic.changed());

    EXPECT_EQ(logic.ClickBox(2, false), Result::Accepted);  // slot 2
    EXPECT_EQ(logic.options().graphVar, (GraphVariables{0, 11, 12, kNone}));
    EXPECT_EQ(logic.ClickBox(kBoxRht, true), Result::Accepted);
    EXPECT_EQ(logic.options().graphVar, (GraphVariables{0, 11, 12, 5}));
    EXPECT_TRUE(logic.changed());

    GraphOptionsLogic single(Options(kLun3, {4, kNone, kNone, kNone}));
    // Unchecking the only variable is refused and the box stays checked; RefuseOk still passes
    // because a visible box remains checked.
    EXPECT_EQ(single.ClickBox(4, false), Result::TooFew);
    EXPECT_EQ(single.options().graphVar, (GraphVariables{4, kNone, kNone, kNone}));
    EXPECT_EQ(CheckedBoxes(single), std::vector<int>{4});
    EXPECT_EQ(single.RefuseOk(), std::nullopt);
}

TEST(GraphOptionsLogicTest, HiddenStoredVariableStillTakesATrace) {
    // Slot 1 has no box on the MAB-6, so three boxes show checked but all traces are used.
    GraphOptionsLogic logic(Options(kMab6, {1, 0, 6, 7}));
    // The limit counts filled entries, not checked boxes, so the hidden slot 1 still blocks a
    // fifth variable.
    EXPECT_EQ(CheckedBoxes(logic).size(), 3u);
    EXPECT_EQ(logic.ClickBox(kBoxRight3, true), Result::TooMany);
    EXPECT_EQ(logic.options().graphVar, (GraphVariables{1, 0, 6, 7}));
}

// Outcome(true) yields options only once something has changed, and MarkRestored counts as a
// change. Outcome(false) yields nothing even after that.
TEST(GraphOptionsLogicTest, CallerTakesValuesOnlyWhenAcceptedWithAChange) {
    GraphOptionsLogic logic(Options(kMab6, {0, kNone, kNone, kNone}));
    EXPECT_EQ(logic.Outcome(true), std::nullopt);
    logic.MarkRestored();
    EXPECT_EQ(logic.Outcome(false), std::nullopt);
    ASSERT_TRUE(logic.Outcome(true).has_value());
    EXPECT_EQ(logic.Outcome(true)->graphVar, (GraphVariables{0, kNone, kNone, kNone}));
    EXPECT_EQ(logic.Outcome(true)->instrument, kMab6);
}

TEST(GraphOptionsLogicTest, OkNeedsAVisibleCheckedBox) {
    // graphVar is not empty, but its only slot has no box on the MAB-6, so OK is refused with
    // kNoVariableOnOkMessage.
    const GraphOptionsLogic logic(Options(kMab6, {1, kNone, kNone, kNone}));
    EXPECT_EQ(logic.RefuseOk(), std::optional<std::string>(kNoVariableOnOkMessage));
}

TEST(GraphOptionsLogicTest, AnalyserRangeList) {
    // The KOLVA-3 offers one disabled item, and selecting index 0 keeps the stored range 4 without
    // marking a change. On the MAB-6 the list index equals the stored range, so reselecting 3
    // changes nothing while 5 does.
    GraphOptionsLogic kolva(Options(kKolva3, {0, kNone, kNone, kNone}, 0, 4));
    EXPECT_EQ(kolva.AnalyserRangeItems(), std::vector<std::string>{"2000 ppm"});
    EXPECT_EQ(kolva.AnalyserRangeSelection(), 0);
    EXPECT_FALSE(kolva.AnalyserRangeEnabled());
    kolva.SelectAnalyserRange(0);
    EXPECT_EQ(kolva.options().analyserRange, 4);
    EXPECT_FALSE(kolva.changed());

    GraphOptionsLogic mab(Options(kMab6, {0, kNone, kNone, kNone}, 0, 3));
    EXPECT_EQ(mab.AnalyserRangeItems().size(), 6u);
    EXPECT_EQ(mab.AnalyserRangeItems()[3], "10,000 ppm");
    EXPECT_EQ(mab.AnalyserRangeSelection(), 3);
    mab.SelectAnalyserRange(3);
    EXPECT_FALSE(mab.changed());
    mab.SelectAnalyserRange(5);
    EXPECT_EQ(mab.options().analyserRange, 5);
    EXPECT_TRUE(mab.changed());
}

TEST(GraphOptionsLogicTest, PlotSpanAndProbeLists) {
    GraphOptionsLogic logic(Options(kLun3, {0, kNone, kNone, kNone}, 0, 1, 4));
    EXPECT_EQ(logic.PlotSpanItems(), (std::vector<std::string>{"80 Records", "150 Records",
                                                               "300 Records", "600 Records"}));
    // The list holds indices 0 to 3, so a stored span of 4 has no item to select and reads as -1.
    EXPECT_EQ(logic.PlotSpanSelection(), -1);  // the file accepts 4; the list has no item
    logic.SelectPlotSpan(2);
    EXPECT_EQ(logic.options().plotSpan, 2);
    EXPECT_TRUE(logic.changed());

    // The LUN-3 has no probe list; the WID-7 lists twelve probes, indexed by probe number.
    EXPECT_TRUE(logic.ProbeItems().empty());
    EXPECT_FALSE(logic.ProbeEnabled());
    const GraphOptionsLogic wid(Options(kWid7, {0, kNone, kNone, kNone}));
    ASSERT_EQ(wid.ProbeItems().size(), 12u);
    EXPECT_EQ(wid.ProbeItems()[1], "WEL-4 , RH/T");
    EXPECT_EQ(wid.ProbeItems()[11], "MOB/ZIT");
}

// The edited variables of the probe being left, {0, 6, 7, kNone} after slot 2 was dropped, are
// written under probe 0 first. The stored set for probe 3 is then loaded.
TEST(GraphOptionsLogicTest, ProbeChangeSavesEditedVariablesFirst) {
    FakeProbeStore store;
    store.stored[3] = {0, 7, kNone, kNone};
    GraphOptionsLogic logic(Options(kWid7, {0, 2, 6, 7}, 0));
    ASSERT_EQ(logic.ClickBox(2, false), Result::Accepted);  // drop slot 2

    logic.SelectProbe(3, store);
    ASSERT_EQ(store.writes.size(), 1u);
    EXPECT_EQ(store.writes[0].first, 0);
    EXPECT_EQ(store.writes[0].second, (GraphVariables{0, 6, 7, kNone}));
    EXPECT_EQ(logic.options().probe, 3);
    EXPECT_EQ(logic.options().graphVar, (GraphVariables{0, 7, kNone, kNone}));
    EXPECT_EQ(logic.ProbeSelection(), 3);
}

// Unedited variables are not written, and probe 8 is absent from the store, so its defaults {0, 8,
// 9, 11} are loaded. The switch itself sets changed, which is why the next switch writes probe 8's
// set, after which probe 1's defaults {0, 7, 8, kNone} are loaded.
TEST(GraphOptionsLogicTest, ProbeChangeWithoutEditsWritesNothingAndUsesDefaults) {
    FakeProbeStore store;
    GraphOptionsLogic logic(Options(kWid7, {0, 2, 6, 7}, 0));
    logic.SelectProbe(8, store);
    EXPECT_TRUE(store.writes.empty());
    EXPECT_EQ(logic.options().graphVar, (GraphVariables{0, 8, 9, 11}));
    EXPECT_TRUE(logic.changed());
    // The next switch now saves what probe 8 shows.
    logic.SelectProbe(1, store);
    ASSERT_EQ(store.writes.size(), 1u);
    EXPECT_EQ(store.writes[0].first, 8);
    EXPECT_EQ(logic.options().graphVar, (GraphVariables{0, 7, 8, kNone}));
}

// On the DYK-2, SelectProbe leaves the probe, the variables and changed as they were.
TEST(GraphOptionsLogicTest, ProbeListOnlyActsOnTheWid7) {
    FakeProbeStore store;
    GraphOptionsLogic logic(Options(kDyk2, {2, 11, 7, 9}, 7));
    logic.SelectProbe(0, store);
    EXPECT_EQ(logic.options().probe, 7);
    EXPECT_EQ(logic.options().graphVar, (GraphVariables{2, 11, 7, 9}));
    EXPECT_FALSE(logic.changed());
}

// Each probe keeps its own entry, a probe never written reads as nullopt, and writes through the
// store do not alter settings.graphVar.
TEST(SettingsProbeStoreTest, KeepsEachProbesVariablesAndLeavesTheCallersRecordAlone) {
    const test::TempDir dir;
    PreferenceSettings settings;
    settings.LoadPreferences(dir.File("Harvold.ini"));
    const GraphVariables before = settings.graphVar;

    SettingsProbeStore store(settings, kWid7);
    EXPECT_EQ(store.Read(3), std::nullopt);
    store.Write(3, {0, 7, 8, kNone});
    store.Write(5, {0, 6, kNone, kNone});
    EXPECT_EQ(store.Read(3), (GraphVariables{0, 7, 8, kNone}));
    EXPECT_EQ(store.Read(5), (GraphVariables{0, 6, kNone, kNone}));
    EXPECT_EQ(settings.graphVar, before);
}

TEST(GraphOptionsLogicTest, UnknownInstrumentIsNotEdited) {
    // A value outside the known instruments and kNoInstrument both make CanEdit false.
    EXPECT_FALSE(GraphOptionsLogic::CanEdit(static_cast<InstrumentType>(6)));
    EXPECT_FALSE(GraphOptionsLogic::CanEdit(kNoInstrument));
    EXPECT_TRUE(GraphOptionsLogic::CanEdit(kDyk2));
}

}  // namespace
}  // namespace harvold
