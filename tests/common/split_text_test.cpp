#include "common/split_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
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

// The tab offsets a byte-by-byte loop finds.
std::vector<std::uint32_t> PlainTabs(std::string_view text) {
    std::vector<std::uint32_t> tabs;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t') {
            tabs.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return tabs;
}

// Both scans agree with a plain loop wherever the tabs fall, next to bytes
// that differ from a tab in one bit or only in the high bit, with and without
// bytes readable after the text, and with less room than tabs; the scan that
// notes a ';' finds one wherever it stands in the text, and none after it.
TEST(SplitTextTest, TabScansAgreeWithAPlainLoop) {
    std::string mixed;
    for (int i = 0; i < 300; ++i) {
        mixed +=
            "\t\x89\x08\x0b\x19\xff\x80\x00"
            "a9"[(i * 7 + i / 5) % 10];
    }
    const std::string cases[] = {
        "",
        "no tab in this line at all, which runs past one block",
        std::string(1, '\t'),
        std::string(40, '\t'),
        std::string(7, 'x') + "\t" + std::string(7, 'x') + "\t",    // last byte of 8-byte words
        std::string(15, 'x') + "\t" + std::string(15, 'x') + "\t",  // last byte of 16-byte pieces
        "\t" + std::string(15, 'x') + "\t" + std::string(16, 'x'),  // first byte of pieces
        std::string(16, 'x') + "\t",                                // one byte past a piece
        "1\t2\t\t3.5\t-4\t\xc3\xa9\t\x89\t\x88\t\t",
        mixed,
        std::string(5000, 'y') + "\t" + std::string(3000, '\t') + "z",
        std::string(200, '\t'),
        std::string(63, 'x') + ";\t",                        // last byte of 64
        std::string(64, 'x') + ";" + std::string(70, '\t'),  // first byte past 64
        "1\t2\t3\t" + std::string(120, '5') + ";",           // last byte of the text
        ";\t" + std::string(17, 'x'),
    };
    for (const std::string& text : cases) {
        const std::vector<std::uint32_t> expected = PlainTabs(text);
        const bool semicolon = text.find(';') != std::string::npos;
        for (const size_t room : {size_t{0}, size_t{3}, size_t{70}, size_t{10000}}) {
            SCOPED_TRACE(testing::Message() << "length " << text.size() << " room " << room);
            const size_t stored = std::min(room, expected.size());
            const std::vector<std::uint32_t> first(expected.begin(), expected.begin() + stored);
            // The text with bytes after it, tabs and ';' among them, that must not count.
            std::string padded = text;
            for (size_t i = 0; i < kTabScanSpare / 2; ++i) {
                padded += "\t;";
            }
            const std::string_view view(padded.data(), text.size());
            std::vector<std::uint32_t> out(room + kTabScanSpare);
            for (const size_t readable : {size_t{0}, kTabScanSpare}) {
                ASSERT_EQ(FindTabs(view, out.data(), room, readable), expected.size());
                EXPECT_EQ(std::vector(out.begin(), out.begin() + stored), first);
                bool found = !semicolon;
                ASSERT_EQ(FindTabsNotingSemicolon(view, out.data(), room, readable, found),
                          expected.size());
                EXPECT_EQ(std::vector(out.begin(), out.begin() + stored), first);
                EXPECT_EQ(found, semicolon) << readable;
            }
            ASSERT_EQ(FindTabsByWords(view, out.data(), room), expected.size());
            EXPECT_EQ(std::vector(out.begin(), out.begin() + stored), first);
        }
    }
}

// Every length up to a few pieces, with tabs and ';' anywhere, read where no
// byte after the text may be read: the last bytes are scanned with the piece
// that ends the text, which overlaps what was scanned before.
TEST(SplitTextTest, TabScansAgreeAtEveryLength) {
    std::mt19937 random(5);
    for (size_t length = 0; length <= 140; ++length) {
        for (int n = 0; n < 20; ++n) {
            std::string text(length, 'x');
            for (char& c : text) {
                const unsigned pick = random() % 8;
                c = pick == 0 ? '\t' : pick == 1 ? ';' : static_cast<char>('0' + random() % 10);
            }
            // Exactly as long as the text, so a read past it is a fault.
            const std::vector<char> exact(text.begin(), text.end());
            const std::string_view view(exact.data(), exact.size());
            const std::vector<std::uint32_t> expected = PlainTabs(text);
            std::vector<std::uint32_t> out(150 + kTabScanSpare);
            ASSERT_EQ(FindTabs(view, out.data(), 150), expected.size()) << text;
            EXPECT_EQ(std::vector(out.begin(), out.begin() + expected.size()), expected) << text;
            bool semicolon = false;
            ASSERT_EQ(FindTabsNotingSemicolon(view, out.data(), 150, 0, semicolon),
                      expected.size());
            EXPECT_EQ(semicolon, text.find(';') != std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace harvold
