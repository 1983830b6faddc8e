// Feeds arbitrary bytes to the review's reader as a data file, in both line
// ends, and walks what it made of them.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "file_fuzz_support.h"
#include "review/review_series.h"

namespace {

using namespace harvold;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void ReadForReview(const std::string& path, uint8_t selector) {
    const FakeClock clock(LocalDateTime{2006, 12, 31, 23, 59, 0, 0});
    ReviewSeries series;
    // The records parsed on this thread, or on a second one.
    series.SetWorkerBytes((selector & 8) != 0 ? 0 : std::numeric_limits<std::uint64_t>::max());
    const ReviewOpenResult opened = series.Open(path, clock, selector % 3);
    static_cast<void>(NothingToReview(series));
    if (!opened.ok || series.RecordCount() == 0) {
        return;
    }
    Check(!series.AllRecordsLoaded() || series.Detail().size() == series.RecordCount());
    Check(series.MinTime() <= series.MaxTime());
    const ReviewSeries::RecordRange range =
        series.RecordsBetween(series.MinTime(), series.MaxTime());
    Check(range.Count() <= series.RecordCount());
    static_cast<void>(series.NearestSample(series.FirstTime(), series.MinTime(), series.MaxTime()));
    static_cast<void>(series.NearestDetail(series.LastTime(), series.MinTime(), series.MaxTime()));
    // Nothing was added to the file since it was read.
    Check(series.ReadAppended().growth == ReviewGrowth::Same);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile source("review-fuzz-source");
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (const std::string& form : {fuzz::WithCrLf(text), fuzz::WithLf(text)}) {
        source.Fill(form);
        ReadForReview(source.Path(), data[0]);
    }
    return 0;
}
