#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/text_format.h"
#include "review/review_series.h"
#include "support/text_files.h"
#include "support/wid7_lines.h"

namespace harvold::test {

// Tests count years from the clock, so the goldens do not depend on when the
// fixtures were checked out.
inline const FakeClock& ReviewClock() {
    static const FakeClock clock(LocalDateTime{2026, 6, 1, 12, 0, 0, 0});
    return clock;
}

inline std::string DataPath(const std::string& relative) {
    return std::string(HARVOLD_TEST_DATA_DIR) + "/" + relative;
}

// A WID-7 log of consecutive minutes from 1 January 00:00 (months of 28
// days), minute i holding
// perMinute[i] records. Record n has the number n % 10000 and the CO2 value n,
// so any record can be told after a re-read.
inline void WriteMinuteLog(const std::string& path, const std::vector<std::size_t>& perMinute) {
    std::string text = kWid7LogHeader;
    std::size_t n = 0;
    for (std::size_t minute = 0; minute < perMinute.size(); ++minute) {
        for (std::size_t k = 0; k < perMinute[minute]; ++k, ++n) {
            text += Wid7RecordLine(n, minute, n, 1);
        }
    }
    WriteFile(path, text);
}

inline ReviewSeries OpenFixture(const std::string& relative) {
    ReviewSeries series;
    const ReviewOpenResult result = series.Open(DataPath(relative), ReviewClock(), kSeedYearPc);
    EXPECT_TRUE(result.ok) << result.message;
    return series;
}

}  // namespace harvold::test
