#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/clock.h"
#include "review/review_series.h"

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

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline ReviewSeries OpenFixture(const std::string& relative) {
    ReviewSeries series;
    const ReviewOpenResult result = series.Open(DataPath(relative), ReviewClock(), kSeedYearPc);
    EXPECT_TRUE(result.ok) << result.message;
    return series;
}

}  // namespace harvold::test
