/*
 * Finds the value range a chart axis spans for one slot of a model. The profile's slot views are
 * searched first, then its live slot views. A view that follows the analyser range takes its top
 * from the range code table.
 */
#include "graph/axis_ranges.h"

#include <array>

#include "instrument/instrument_registry.h"

namespace harvold {
namespace {

struct RangeTop {
    int code;
    int max;
};

// Code 1 has no row, so it falls to the 2000 default.
constexpr std::array kAnalyserRangeTops{
    RangeTop{0, 1000},  RangeTop{2, 5000},  RangeTop{3, 10000},
    RangeTop{4, 20000}, RangeTop{5, 50000},
};

}  // namespace

int AnalyserRangeMax(int analyserRange) {
    for (const RangeTop& top : kAnalyserRangeTops) {
        if (top.code == analyserRange) {
            return top.max;
        }
    }
    return 2000;
}

AxisRange LookUpAxisRange(InstrumentType instrument, int slot, int analyserRange, int probe) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr) {
        return {};
    }
    // A Log's views scale their slots as the Transfer's do.
    const SlotView* view = FindSlotView(profile->slotViews, slot, probe);
    if (view == nullptr) {
        view = FindSlotView(profile->liveSlotViews, slot, probe);
    }
    if (view == nullptr) {
        return {};
    }
    return {view->axisFollowsAnalyserRange ? AnalyserRangeMax(analyserRange) : view->axisMax,
            view->axisMin};
}

}  // namespace harvold
