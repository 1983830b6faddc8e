#include "common/split_text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace harvold {
namespace {

// The bits counted in place: std::popcount is a library call where the
// processor's instruction is not assumed.
[[gnu::always_inline]] inline std::size_t CountBits(std::uint64_t bits) {
    bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::size_t>((bits * 0x0101010101010101ULL) >> 56);
}

// Stores the offsets of the tabs marked in the (up to) 64 bits of `mask` (bit
// i: the byte at + i) from out[count] on, as FindTabs does, and returns how many
// there are. Four are stored at a time, without a test for each: where they
// all fit, entries past the last land on spare ones.
[[gnu::always_inline]] inline std::size_t StoreMarked(std::uint64_t mask, std::size_t at,
                                                      std::uint32_t* out, std::size_t count,
                                                      std::size_t room) {
    const std::size_t found = CountBits(mask);
    const auto next = [&] {
        const auto tab =
            static_cast<std::uint32_t>(at) + static_cast<std::uint32_t>(std::countr_zero(mask));
        mask &= mask - 1;
        return tab;
    };
    if (count + found + 3 <= room + kTabScanSpare) {
        std::uint32_t* to = out + count;
        while (mask != 0) {
            to[0] = next();
            to[1] = next();
            to[2] = next();
            to[3] = next();
            to += 4;
        }
        return found;
    }
    for (std::size_t i = 0; i < found; ++i) {
        out[std::min(count + i, room)] = next();
    }
    return found;
}

// The high bit set in each byte of word that holds a tab, and in no other.
std::uint64_t TabBytes(std::uint64_t word) {
    constexpr std::uint64_t kTabs = 0x0909090909090909ULL;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = word ^ kTabs;  // tab bytes become zero
    // High bit set exactly in the zero bytes; no carry crosses bytes.
    return ~(((x & kLow7) + kLow7) | x) & ~kLow7;
}

// One bit per tab of the eight bytes at `at`, bit i for byte i.
std::uint32_t TabMask8(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    // The high bits of the bytes gathered into the top byte, byte i to bit i.
    return static_cast<std::uint32_t>(((TabBytes(word) >> 7) * 0x0102040810204080ULL) >> 56);
}

}  // namespace

int SplitText(const std::string& text, const std::string& separator,
              std::vector<std::string>& out) {
    out.clear();
    if (text.empty() || separator.empty()) {
        return -1;
    }
    size_t start = 0;
    for (size_t found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start)) {
        out.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    out.push_back(text.substr(start));
    return static_cast<int>(out.size());
}

namespace {

// FindTabs; with kNoteSemicolon, `semicolon` is set when text holds a ';'.
template <bool kNoteSemicolon>
std::size_t ScanTabs(std::string_view text, std::uint32_t* out, std::size_t room,
                     std::size_t readableAfter, bool& semicolon) {
    std::size_t count = 0;
    std::size_t at = 0;
    const char* const data = text.data();
    const std::size_t size = text.size();
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i semi = _mm_set1_epi8(';');
    const auto marked = [](__m128i piece, __m128i byte) {
        return static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, byte)));
    };
    // Pieces of 16 bytes are read up to `end`; the last may reach past the
    // end of text into the readable bytes, whose marks are cleared.
    const std::size_t end = readableAfter >= kTabScanSpare ? size : size - size % 16;
    std::uint64_t semicolons = 0;
    for (; at < end; at += 64) {
        std::uint64_t tabs = 0;
        std::uint64_t semis = 0;
        const auto take = [&](std::size_t piece) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + piece));
            tabs |= marked(bytes, tab) << piece;
            if constexpr (kNoteSemicolon) {
                semis |= marked(bytes, semi) << piece;
            }
        };
        if (at + 64 <= end) {
            take(0);
            take(16);
            take(32);
            take(48);
        } else {
            for (std::size_t piece = 0; at + piece < end; piece += 16) {
                take(piece);
            }
        }
        if (end - at < 64) {
            const std::uint64_t inText = (std::uint64_t{1} << (end - at)) - 1;
            tabs &= inText;
            semis &= inText;
        }
        semicolons |= semis;
        count += StoreMarked(tabs, at, out, count, room);
    }
    at = end;
    if constexpr (kNoteSemicolon) {
        semicolon = semicolons != 0;
    }
    for (; at < size; ++at) {
        if (data[at] == '\t') {
            out[std::min(count, room)] = static_cast<std::uint32_t>(at);
            ++count;
        }
        if constexpr (kNoteSemicolon) {
            semicolon = semicolon || data[at] == ';';
        }
    }
    return count;
#else
    (void)readableAfter;
    if constexpr (kNoteSemicolon) {
        semicolon = text.find(';') != std::string_view::npos;
    }
    return FindTabsByWords(text, out, room);
#endif
}

}  // namespace

std::size_t FindTabs(std::string_view text, std::uint32_t* out, std::size_t room,
                     std::size_t readableAfter) {
    bool unused = false;
    return ScanTabs<false>(text, out, room, readableAfter, unused);
}

std::size_t FindTabsNotingSemicolon(std::string_view text, std::uint32_t* out, std::size_t room,
                                    std::size_t readableAfter, bool& semicolon) {
    semicolon = false;
    return ScanTabs<true>(text, out, room, readableAfter, semicolon);
}

std::size_t FindTabsByWords(std::string_view text, std::uint32_t* out, std::size_t room) {
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        count += StoreMarked(TabMask8(text.data() + at), at, out, count, room);
    }
    for (; at < text.size(); ++at) {
        if (text[at] == '\t') {
            out[std::min(count, room)] = static_cast<std::uint32_t>(at);
            ++count;
        }
    }
    return count;
}

}  // namespace harvold
