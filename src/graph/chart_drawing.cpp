#include "graph/chart_drawing.h"

#include "common/text_format.h"
#include "instrument/variable_catalogue.h"

namespace harvold {

std::string RecordCounterText(InstrumentType instrument, const RecordValues& record) {
    if (instrument == kLun3) {
        return std::string();
    }
    if (instrument == kMab6) {
        return FormatText("P %d [%d] [C %d]", record.plot, record.recordNo, record.channel);
    }
    return FormatText("P %d [%d]", record.plot, record.recordNo);
}

std::string RecordStatusText(InstrumentType instrument, const RecordValues& record) {
    const int errorCode = static_cast<int>(record.values[15]);
    if (instrument == kMab6 && errorCode != 0) {
        return VariableCatalogue::ErrorCodeText(instrument, errorCode);
    }
    return std::string();
}

std::optional<InstrumentType> ProbeTraceDefaults(InstrumentType instrument, int logFlag,
                                                 int probe) {
    if (instrument == kWid7) {
        return kWid7;
    }
    if (instrument == kDyk2 && logFlag == 0) {
        return probe == VariableCatalogue::kPorometerProbe ? kDyk2 : kWid7;
    }
    return std::nullopt;
}

void DrawValueAxisLabels(GraphCanvas& canvas, const Rect& plot, int left, int right, int lineHeight,
                         int axisMin, int axisMax) {
    const int h = lineHeight;
    canvas.Text({left, plot.top, right, plot.top + h}, FormatText("%d", axisMax),
                HorizontalAlign::Right, VerticalAlign::Top, kBlack);
    const int step = (axisMax - axisMin) / kGridDivisions;
    for (int i = 1; i < kGridDivisions; ++i) {
        const int y = plot.top + GridTenth(i, plot.Height());
        const int value = (kGridDivisions - i) * step + axisMin;
        canvas.Text({left, y - h / 2, right, y - h / 2 + h}, FormatText("%d", value),
                    HorizontalAlign::Right, VerticalAlign::Centre, kBlack);
    }
    canvas.Text({left, plot.bottom - h, right, plot.bottom}, FormatText("%d", axisMin),
                HorizontalAlign::Right, VerticalAlign::Bottom, kBlack);
}

}  // namespace harvold
