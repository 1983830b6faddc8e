// Records per second of each model's conversion, beside a baseline that only
// copies the same bytes into a string: the ratio of the two is the cost of the
// conversion over the least any record path must do.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "instrument/record_formats.h"
#include "ratio_reporter.h"

namespace {

using harvold::ConnectionMode;
using harvold::InstrumentType;

struct BenchCase {
    const char* name;
    InstrumentType instrument;
    ConnectionMode mode;
    std::string line;
};

std::string Wid7Body(const char* probe) {
    return std::string("01041223111405003850850215012304560789101112131415") + "1617" + "1013" +
           probe;
}

const std::vector<BenchCase>& Cases() {
    static const std::vector<BenchCase> cases = {
        {"KOLVA-3", harvold::kKolva3, harvold::ConnectionMode::Transfer,
         "\n0102030405060350110123150012300456251100030001230456126211050250"},
        {"MAB-6", harvold::kMab6, harvold::ConnectionMode::Transfer,
         "R1204122311140500385085121500010002000300040005101303"},
        {"WID-7 probe 1", harvold::kWid7, harvold::ConnectionMode::Transfer, "R" + Wid7Body("01")},
        {"WID-7 probe 11", harvold::kWid7, harvold::ConnectionMode::Log, "M" + Wid7Body("11")},
        {"DYK-2", harvold::kDyk2, harvold::ConnectionMode::Transfer, "R" + Wid7Body("07")},
        {"VOQ transfer", harvold::kVoq, harvold::ConnectionMode::Transfer,
         " 010203040506035010012315001230045625110003000123045602620105 250"},
        {"VOQ log", harvold::kVoq, harvold::ConnectionMode::Log,
         " 010203040506035010012315001230045625110003000123045602620105 2501013"},
        {"LUN-3", harvold::kLun3, harvold::ConnectionMode::Log,
         "M 0412  0385 ?  21.5  1013  0.1  0.2  0.3  0.4  0.5  0.6  0.7  0.8 #"},
    };
    return cases;
}

// Times only the conversion. The context is built once before the loop, and the FakeClock is
// fixed, so any time the conversion reads is the same on every iteration and in every run.
void BM_ConvertRecord(benchmark::State& state, const BenchCase* c) {
    static const harvold::FakeClock clock({2026, 12, 5, 14, 30, 7});
    harvold::RecordContext context;
    context.mode = c->mode;
    context.clock = &clock;
    for (auto _ : state) {
        harvold::ConvertedRecord record = harvold::ConvertRecord(c->instrument, c->line, context);
        benchmark::DoNotOptimize(record);
    }
    // The sample line is checked once, after timing. If it does not convert, the run is marked as
    // an error. RatioReporter then skips that run, and its ratio prints as missing instead of
    // timing a failing path.
    if (harvold::ConvertRecord(c->instrument, c->line, context).result !=
        harvold::ConnectionResult::Success) {
        state.SkipWithError("the sample line does not convert");
    }
    // One record per iteration, so the report shows records per second.
    state.SetItemsProcessed(state.iterations());
}

// Baseline: one heap copy of the same bytes per iteration. It gives the floor that the
// ConvertRecord ratio is measured against.
void BM_CopyLine(benchmark::State& state, const BenchCase* c) {
    for (auto _ : state) {
        std::string copy(c->line);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}

// Registration runs during static initialisation, before main calls Initialize. Each case gets the
// names "ConvertRecord/<name>" and "CopyLine/<name>". These must match the pairs main builds, or
// PrintRatios reports them missing.
[[maybe_unused]] const bool kRegistered = [] {
    for (const BenchCase& c : Cases()) {
        benchmark::RegisterBenchmark((std::string("ConvertRecord/") + c.name).c_str(),
                                     BM_ConvertRecord, &c);
        benchmark::RegisterBenchmark((std::string("CopyLine/") + c.name).c_str(), BM_CopyLine, &c);
    }
    return true;
}();

}  // namespace

// Pairs each conversion with the copy of its own line. A ratio of 1 would mean the conversion
// costs no more than the copy.
int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const BenchCase& c : Cases()) {
        pairs.emplace_back(std::string("ConvertRecord/") + c.name,
                           std::string("CopyLine/") + c.name);
    }
    return harvold::bench::RunWithRatios(argc, argv, std::move(pairs));
}
