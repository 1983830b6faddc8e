#include "common/split_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harvold {
namespace {

TEST(SplitTextTest, PiecesIncludingEmptyOnes) {
    using Pieces = std::vector<std::string>;
    struct Case {
        std::string text;
        std::string separator;
        int count;
        Pieces pieces;
    };
    const Case cases[] = {
        {"a\t\tb\t", "\t", 4, {"a", "", "b", ""}},
        {"abc", "\t", 1, {"abc"}},
        {"\t", "\t", 2, {"", ""}},
        {"a, b, c", ", ", 3, {"a", "b", "c"}},
        {"aaa", "aa", 2, {"", "a"}},
        {"x--y---z", "--", 3, {"x", "y", "-z"}},
        {std::string("a\0b\0", 4), std::string("\0", 1), 3, {"a", "b", ""}},
        {"", "\t", -1, {}},
        {"abc", "", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> out = {"stale"};
        EXPECT_EQ(SplitText(c.text, c.separator, out), c.count);
        EXPECT_EQ(out, c.pieces);
    }
}

TEST(SplitTextTest, LargeText) {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += std::to_string(i) + ",";
    }
    std::vector<std::string> out;
    ASSERT_EQ(SplitText(text, ",", out), 100001);
    EXPECT_EQ(out[99999], "99999");
    EXPECT_EQ(out.back(), "");
}

// The word-at-a-time tab scan agrees with a byte-by-byte one wherever the tabs
// fall, next to bytes that differ from a tab in one bit or only in the high bit.
TEST(SplitTextTest, TabScanAgreesWithAPlainCount) {
    const std::string bytes = std::string("\t\x89\x08\x0b\x19\xff\x00a", 8);
    for (size_t length = 0; length <= 24; ++length) {
        for (size_t seed = 0; seed < 64; ++seed) {
            std::string text;
            for (size_t i = 0; i < length; ++i) {
                text += bytes[(seed * 7 + i * (seed % 5 + 1)) % bytes.size()];
            }
            std::vector<size_t> expected;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\t') {
                    expected.push_back(i);
                }
            }
            std::vector<size_t> seen;
            ForEachTab(text, [&](const char* at) {
                seen.push_back(static_cast<size_t>(at - text.data()));
            });
            EXPECT_EQ(seen, expected) << "length " << length << " seed " << seed;
            EXPECT_EQ(CountTabs(text), expected.size()) << "length " << length << " seed " << seed;
        }
    }
}

}  // namespace
}  // namespace harvold
