#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace harvold {

// Cuts text at every occurrence of separator (matched exactly) into out,
// keeping empty pieces, and returns the number of pieces: 1 when separator
// does not occur, -1 (with out empty) when text or separator is empty.
int SplitText(const std::string& text, const std::string& separator, std::vector<std::string>& out);

// The high bit set in each byte of word that holds a tab, and in no other.
inline std::uint64_t TabBytes(std::uint64_t word) {
    constexpr std::uint64_t kTabs = 0x0909090909090909ULL;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = word ^ kTabs;  // tab bytes become zero
    // High bit set exactly in the zero bytes; no carry crosses bytes.
    return ~(((x & kLow7) + kLow7) | x) & ~kLow7;
}

// Calls visit(position) for every tab in text, in order. Eight bytes are
// tested at a time: records are mostly digits, and the split runs for every
// line of an export.
template <typename Visit>
void ForEachTab(std::string_view text, Visit&& visit) {
    const char* at = text.data();
    const char* const end = at + text.size();
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - at >= 8; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            for (std::uint64_t tabs = TabBytes(word); tabs != 0; tabs &= tabs - 1) {
                visit(at + (std::countr_zero(tabs) >> 3));
            }
        }
    }
    for (; at != end; ++at) {
        if (*at == '\t') {
            visit(at);
        }
    }
}

// The number of tabs in text, eight bytes at a time.
inline std::size_t CountTabs(std::string_view text) {
    std::size_t count = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        // One bit per tab byte, summed into the top byte.
        count += static_cast<std::size_t>(((TabBytes(word) >> 7) * 0x0101010101010101ULL) >> 56);
    }
    for (; at != end; ++at) {
        count += *at == '\t' ? 1 : 0;
    }
    return count;
}

}  // namespace harvold
