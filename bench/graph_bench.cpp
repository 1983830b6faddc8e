// Cost of one record on the live display: parsing the line and bringing the
// picture up to date, early in a log and after a long one. Each case starts
// every measured record from its own model filled to its size, so the early
// case stays early however many iterations the library runs.

#include <benchmark/benchmark.h>

#include <time.h>

#include <string>

#include "graph/graph_model.h"
#include "ratio_reporter.h"

namespace {

using namespace harvold;

// A surface that draws nothing, so only the model's own work is measured.
class NullCanvas final : public GraphCanvas {
  public:
    Size MeasureLine(const std::string& text) override {
        return {7 * static_cast<int>(text.size()), 14};
    }
    Size MeasureBlock(const std::string& text) override {
        return {7 * static_cast<int>(text.size()), 14};
    }
    void Fill(const Rect&, Colour) override {}
    void Frame(const Rect&, Colour) override {}
    void Line(Point, Point, Colour, int) override {}
    void Hatch(const Rect&) override {}
    void Text(const Rect&, const std::string&, HorizontalAlign, VerticalAlign, Colour) override {}
    void TextBlock(const Rect&, const std::string&) override {}
    void Scroll(const Rect&, Point) override {}
};

const std::string kLine =
    "1\t17\t12\t6\t10\t30\t360.5\t-1.25\t1200\t15.25\t2.5\t25.5\t6.25\t250\t-3\t0\t0\t24.1\t-12."
    "5\t280";

// CPU time of this thread: other work on a shared machine does not count.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_AddRecordAndPaint(benchmark::State& state) {
    NullCanvas canvas;
    GraphModel filled;
    filled.Resize(900, 400);
    filled.Configure({.instrument = kKolva3,
                      .probe = 0,
                      .mode = ConnectionMode::Log,
                      .plotSpan = 0,
                      .analyserRange = 1,
                      .graphVar = {0, 2, 11, 12}});
    for (int64_t i = 0; i < state.range(0); ++i) {
        filled.AddRecord(kKolva3, kLine, {.stored = false, .showStatus = true});
        filled.Paint(canvas);
    }
    for (auto _ : state) {
        GraphModel model = filled;  // not timed: every record is the one after range(0)
        const double start = ThreadSeconds();
        model.AddRecord(kKolva3, kLine, {.stored = false, .showStatus = true});
        model.Paint(canvas);
        const double end = ThreadSeconds();
        benchmark::DoNotOptimize(model);
        state.SetIterationTime(end - start);
    }
    state.counters["firstRecord"] = filled.FirstRecord();
}
BENCHMARK(BM_AddRecordAndPaint)->Arg(10)->Arg(100000)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    return harvold::bench::RunWithRatios(
        argc, argv,
        {{"BM_AddRecordAndPaint/100000/manual_time", "BM_AddRecordAndPaint/10/manual_time"}});
}
