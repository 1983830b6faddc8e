/*
 * Produces the per-record texts and the value axis labels that the chart painting shares. The
 * counter and the error status follow flags in the model's profile, and ProbeTraceDefaults tells
 * the caller which model's default traces a new probe brings, if any.
 */
#include "graph/chart_drawing.h"

#include "common/text_format.h"
#include "graph/value_panel.h"
#include "instrument/instrument_registry.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

// The slot of the error code in records that carry one.
constexpr int kErrorCodeSlot = 15;

}  // namespace

std::string RecordCounterText(InstrumentType instrument, const RecordValues& record) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    // Without a profile the plain counter is shown; only a known profile can hide it or add the
    // channel.
    if (profile != nullptr && !profile->showsRecordCounter) {
        return std::string();
    }
    if (profile != nullptr && profile->counterShowsChannel) {
        return FormatText("P %d [%d] [C %d]", record.plot, record.recordNo, record.channel);
    }
    return FormatText("P %d [%d]", record.plot, record.recordNo);
}

std::string RecordStatusText(InstrumentType instrument, const RecordValues& record) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    // Slot 15 is read for every record, and the float value is truncated, so 3.7 counts as error
    // 3.
    const int errorCode = static_cast<int>(record.values[kErrorCodeSlot]);
    if (profile != nullptr && profile->showsRecordErrors && errorCode != 0) {
        return VariableCatalogue::ErrorCodeText(instrument, errorCode);
    }
    return std::string();
}

std::optional<InstrumentType> ProbeTraceDefaults(InstrumentType instrument, int logFlag,
                                                 int probe) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    // Transfer mode checks probeTracesInTransfer; any other flag value checks probeTracesInLog.
    if (profile == nullptr ||
        !(logFlag == ToInt(ConnectionMode::Transfer) ? profile->probeTracesInTransfer
                                                     : profile->probeTracesInLog)) {
        return std::nullopt;
    }
    return LabelInstrument(instrument, logFlag, probe);
}

void DrawValueAxisLabels(GraphCanvas& canvas, const Rect& plot, int left, int right, int lineHeight,
                         int axisMin, int axisMax) {
    const int h = lineHeight;
    canvas.Text({left, plot.top, right, plot.top + h}, FormatText("%d", axisMax),
                HorizontalAlign::Right, VerticalAlign::Top, kBlack);
    // The step is an integer: 0..2005 gives 200, so the first inner label reads 1800 under a top
    // label of 2005.
    const int step = (axisMax - axisMin) / kGridDivisions;
    for (int i = 1; i < kGridDivisions; ++i) {
        // These are the same tenths as the grid's horizontal lines, so each label centres on one.
        const int y = plot.top + GridTenth(i, plot.Height());
        const int value = (kGridDivisions - i) * step + axisMin;
        canvas.Text({left, y - h / 2, right, y - h / 2 + h}, FormatText("%d", value),
                    HorizontalAlign::Right, VerticalAlign::Centre, kBlack);
    }
    canvas.Text({left, plot.bottom - h, right, plot.bottom}, FormatText("%d", axisMin),
                HorizontalAlign::Right, VerticalAlign::Bottom, kBlack);
}

}  // namespace harvold
