#pragma once

// A console reporter that, once every benchmark has run, prints the time of
// each measured case as a ratio of its baseline from the same run, so a
// figure never depends on a number from another machine or another day.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace harvold::bench {

class RatioReporter final : public benchmark::ConsoleReporter {
  public:
    // Each pair: {case, baseline}, named as the benchmarks report themselves.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // CPU time, steadier than real time on a shared machine; a
                // benchmark that times itself reports through manual time.
                const std::string name = run.benchmark_name();
                times_[name] = name.ends_with("/manual_time") ? run.GetAdjustedRealTime()
                                                              : run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints one line per pair; false when a case or its baseline did not run.
    bool PrintRatios() const {
        bool complete = true;
        std::printf("\nratio (CPU or manual time of the case / that of its baseline, same run):\n");
        for (const auto& [measured, baseline] : pairs_) {
            const auto caseTime = times_.find(measured);
            const auto baseTime = times_.find(baseline);
            if (caseTime == times_.end() || baseTime == times_.end() || baseTime->second <= 0) {
                std::printf("  %-40s missing (did %s and %s run?)\n", measured.c_str(),
                            measured.c_str(), baseline.c_str());
                complete = false;
                continue;
            }
            std::printf("  %-40s %8.2f  (baseline %s)\n", measured.c_str(),
                        caseTime->second / baseTime->second, baseline.c_str());
        }
        return complete;
    }

  private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    // Time per iteration by benchmark name.
    std::map<std::string, double> times_;
};

// The body of main() for a benchmark program that reports ratios. A filter
// that leaves out a baseline is not an error; the ratio is then reported
// missing.
inline int RunWithRatios(int argc, char** argv,
                         std::vector<std::pair<std::string, std::string>> pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatios();
    return 0;
}

}  // namespace harvold::bench
