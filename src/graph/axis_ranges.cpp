#include "graph/axis_ranges.h"
#include "instrument/instrument_registry.h"
#include "instrument/model_tables.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace harvold {
namespace {

using ProbeSet = std::uint16_t;

constexpr ProbeSet Probes(std::initializer_list<int> probes) {
    ProbeSet set = 0;
    for (int probe : probes) {
        set = static_cast<ProbeSet>(set | (1u << probe));
    }
    return set;
}

constexpr ProbeSet kAnyProbe = 0xFFFF;
// Marks a CO2 slot whose top follows the analyser range.
constexpr int kAnalyserRange = -1;

struct AxisRow {
    int slot;
    ProbeSet probes;
    int max;
    int min;
};

constexpr AxisRow Row(int slot, int max, int min = 0) {
    return {slot, kAnyProbe, max, min};
}
constexpr AxisRow Co2(int slot) {
    return {slot, kAnyProbe, kAnalyserRange, 0};
}

constexpr std::array kGasExchangeAxes{
    Co2(0),          Row(1, 100, -100),  Row(2, 100),         Row(5, 100),
    Row(10, 100),    Row(3, 10, -10),    Row(4, 2000),        Row(7, 500),
    Row(8, 25, -25), Row(11, 200, -200), Row(12, 1000, -100),
};

constexpr std::array kMab6Axes{
    Co2(0),        Row(2, 100),   Row(5, 100, -100), Row(6, 10000),
    Row(7, 10000), Row(8, 10000), Row(9, 10000),     Row(10, 10000),
};

constexpr std::array kLun3Axes{
    Row(0, 65000), Row(1, 65000), Co2(2),        Row(3, 60),    Row(4, 100),    Row(5, 100),
    Row(6, 10000), Row(7, 10000), Row(8, 10000), Row(9, 10000), Row(10, 10000),
};

constexpr std::array kWid7Axes{
    Co2(0),
    Row(2, 100),
    Row(5, 100, -100),
    AxisRow{6, Probes({0}), 10000, 0},
    AxisRow{6, Probes({2, 3, 4, 5, 6, 7, 8, 10}), 2000, 0},
    AxisRow{6, Probes({9}), 100, 0},
    AxisRow{7, Probes({0}), 10000, 0},
    AxisRow{7, Probes({1, 2, 3, 7, 8, 9, 10}), 100, 0},
    AxisRow{7, Probes({11}), 2000, 0},
    AxisRow{8, Probes({0}), 10000, 0},
    AxisRow{8, Probes({1, 2, 3, 7, 8, 9, 10, 11}), 100, 0},
    AxisRow{9, Probes({0}), 10000, 0},
    AxisRow{9, Probes({7, 8, 11}), 100, 0},
    AxisRow{10, Probes({0, 8}), 10000, 0},
    AxisRow{10, Probes({7}), 1000, 0},
    AxisRow{10, Probes({11}), 100000, 0},
    AxisRow{11, Probes({7}), 10000, 0},
    AxisRow{11, Probes({8, 11}), 100, -100},
};

constexpr std::array kDyk2Axes{
    Co2(0),     Row(2, 100),  Row(5, 50),   Row(7, 50),    Row(8, 50),
    Row(9, 50), Row(6, 3000), Row(10, 250), Row(11, 1000),
};

// Indexed by InstrumentType.
constexpr auto kAxisTables = std::to_array<std::span<const AxisRow>>({
    kGasExchangeAxes,
    kMab6Axes,
    kWid7Axes,
    kGasExchangeAxes,
    kLun3Axes,
    kDyk2Axes,
});
static_assert(OneRowPerModel(kAxisTables));

struct RangeTop {
    int code;
    int max;
};

constexpr std::array kAnalyserRangeTops{
    RangeTop{0, 1000},  RangeTop{2, 5000},  RangeTop{3, 10000},
    RangeTop{4, 20000}, RangeTop{5, 50000},
};

bool HasProbe(ProbeSet set, int probe) {
    return set == kAnyProbe || (probe >= 0 && probe < 16 && (set >> probe) & 1u);
}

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
    if (!IsBuiltInModel(instrument)) {
        if (const InstrumentProfile* profile = ProfileOf(instrument)) {
            for (const SlotView& view : profile->slotViews) {
                if (view.slot == slot) {
                    return {view.axisMax, view.axisMin};
                }
            }
        }
        return {};
    }
    for (const AxisRow& row : kAxisTables[ModelIndex(instrument)]) {
        if (row.slot == slot && HasProbe(row.probes, probe)) {
            return {row.max == kAnalyserRange ? AnalyserRangeMax(analyserRange) : row.max, row.min};
        }
    }
    return {};
}

}  // namespace harvold
