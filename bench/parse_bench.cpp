// Reading the record lines of a long WID-7 log, as the review does: a million
// lines cut at their tabs and read into values, one reader with its memo.
//
//   BM_Cut              only CutRecordLine
//   BM_CutReadWhole     CutRecordLine + ParseWholeCutRecordLine (the reading thread)
//   BM_CutRead          CutRecordLine + ParseCutRecordLine over the record before
//
// Each runs over two shapes of log: "repeating", as review_bench writes one
// (counters and a few values change, most values repeat), and "noisy", where
// every value field changes on every line. The per_line counter (seconds per line) is the
// figure to compare between builds.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "graph/record_slots.h"
#include "ratio_reporter.h"

namespace {

using namespace harvold;

constexpr long kLines = 1000000;

struct Log {
    std::string text;
    std::vector<std::string_view> lines;
};

// The record lines of review_bench's capture-all log, without their CR LF.
// `noisy`: every value field differs from the line before.
Log MakeLog(bool noisy) {
    Log log;
    log.text.reserve(static_cast<size_t>(kLines) * 100);
    std::vector<size_t> ends;
    ends.reserve(static_cast<size_t>(kLines));
    std::mt19937 random(7);
    const auto pick = [&random](int below) { return static_cast<long>(random() % below); };
    char line[256];
    for (long n = 0; n < kLines; ++n) {
        const long minutes = n;
        int length = 0;
        if (noisy) {
            length = std::snprintf(
                line, sizeof line,
                "01\t%04ld\t%02ld\t%02ld\t%02ld\t%02ld\t%05ld\t%02ld.%ld\t%+03ld.%ld\t%04ld\t%03ld."
                "%ld"
                "\t%03ld.%ld\t%04ld\t%04ld\t%04ld\t%02ld\t%02ld\t%04ld\t%02ld",
                n % 10000, 1 + minutes / 1440 % 28, 1 + minutes / (1440 * 28) % 12,
                minutes / 60 % 24, minutes % 60, 350 + pick(100), pick(20), pick(10), pick(41) - 20,
                pick(10), pick(2000), pick(200), pick(10), pick(200), pick(10), pick(5000),
                pick(5000), pick(5000), pick(100), pick(100), 990 + pick(40), 1 + pick(3));
        } else {
            length = std::snprintf(
                line, sizeof line,
                "01\t%04ld\t%02ld\t%02ld\t%02ld\t%02ld\t%05ld\t08.5\t+21.5\t%04ld\t045.6\t078.9"
                "\t1011\t1213\t1415\t16\t17\t1013\t%02ld",
                n % 10000, 1 + minutes / 1440 % 28, 1 + minutes / (1440 * 28) % 12,
                minutes / 60 % 24, minutes % 60, 380 + n % 97, n % 2000, 1L);
        }
        log.text.append(line, static_cast<size_t>(length));
        log.text += "\r\n";
        ends.push_back(log.text.size() - 2);
    }
    size_t start = 0;
    for (const size_t end : ends) {
        log.lines.emplace_back(log.text.data() + start, end - start);
        start = end + 2;
    }
    return log;
}

const Log& LogOf(int shape) {
    static const Log repeating = MakeLog(false);
    static const Log noisy = MakeLog(true);
    return shape == 0 ? repeating : noisy;
}

void Finish(benchmark::State& state, long read) {
    state.counters["per_line"] = benchmark::Counter(
        static_cast<double>(kLines),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["read"] = static_cast<double>(read);
    state.SetLabel(state.range(0) == 0 ? "repeating" : "noisy");
}

void BM_Cut(benchmark::State& state) {
    const Log& log = LogOf(static_cast<int>(state.range(0)));
    long whole = 0;
    for (auto _ : state) {
        whole = 0;
        RecordLineCuts cuts;
        for (const std::string_view line : log.lines) {
            CutRecordLine(kWid7, 0, line, cuts);
            whole += cuts.whole ? 1 : 0;
            benchmark::DoNotOptimize(cuts);
        }
    }
    Finish(state, whole);
}
BENCHMARK(BM_Cut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Cuts every line and reads it with `parse`, one memo for the whole log.
template <typename Parse>
void CutAndRead(benchmark::State& state, Parse parse) {
    const Log& log = LogOf(static_cast<int>(state.range(0)));
    long read = 0;
    for (auto _ : state) {
        read = 0;
        RecordParseMemo memo;
        RecordLineCuts cuts;
        RecordValues values;
        for (const std::string_view line : log.lines) {
            CutRecordLine(kWid7, 0, line, cuts);
            read += parse(line, cuts, values, memo) ? 1 : 0;
            benchmark::DoNotOptimize(values);
        }
    }
    Finish(state, read);
}

void BM_CutReadWhole(benchmark::State& state) {
    CutAndRead(state, [](std::string_view line, const RecordLineCuts& cuts, RecordValues& values,
                         RecordParseMemo& memo) {
        return ParseWholeCutRecordLine(kWid7, 0, line, cuts, false, values, &memo);
    });
}
BENCHMARK(BM_CutReadWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CutRead(benchmark::State& state) {
    CutAndRead(state, [](std::string_view line, const RecordLineCuts& cuts, RecordValues& record,
                         RecordParseMemo& memo) {
        return ParseCutRecordLine(kWid7, 0, line, cuts, false, record, &memo);
    });
}
BENCHMARK(BM_CutRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return harvold::bench::RunWithRatios(argc, argv,
                                         {{"BM_CutReadWhole/1", "BM_CutReadWhole/0"},
                                          {"BM_CutRead/1", "BM_CutRead/0"},
                                          {"BM_CutReadWhole/0", "BM_Cut/0"}});
}
