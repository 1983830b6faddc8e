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

}  // namespace
}  // namespace harvold
