#include "common/split_text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace harvold {
namespace {

// Stores the offsets of the tabs marked in `mask` (bit i: the byte at + i) at
// `out`, which has room for 16; returns how many there are.
template <typename Mask>
[[gnu::always_inline]] inline std::size_t StoreMarked(Mask mask, std::size_t at,
                                                      std::uint32_t* out) {
    // The bits counted in place: std::popcount is a library call where the
    // processor's instruction is not assumed.
    std::uint64_t bits = mask;
    bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    const auto found = static_cast<std::size_t>((bits * 0x0101010101010101ULL) >> 56);
    const auto next = [&] {
        const auto tab =
            static_cast<std::uint32_t>(at) + static_cast<std::uint32_t>(std::countr_zero(mask));
        mask &= mask - 1;
        return tab;
    };
    // The first six are stored without a test (a record has up to six per
    // piece), so they cost no mispredicted branch; past `found` they land on
    // entries that are spare or written again.
    out[0] = next();
    out[1] = next();
    out[2] = next();
    out[3] = next();
    out[4] = next();
    out[5] = next();
    for (std::size_t i = 6; i < found; ++i) {
        out[i] = next();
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

std::size_t FindTabs(std::string_view text, std::uint32_t* out, std::size_t room,
                     std::size_t readableAfter) {
    std::size_t count = 0;
    std::size_t at = 0;
    const char* const data = text.data();
    const std::size_t size = text.size();
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const auto maskAt = [&](std::size_t from) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, tab)));
    };
    for (; at + 16 <= size; at += 16) {
        count += StoreMarked(maskAt(at), at, out + std::min(count, room));
    }
    if (readableAfter >= kTabScanSpare && at < size) {
        const unsigned mask = maskAt(at) & ((1u << (size - at)) - 1);
        count += StoreMarked(mask, at, out + std::min(count, room));
        at = size;
    }
    for (; at < size; ++at) {
        if (data[at] == '\t') {
            out[std::min(count, room)] = static_cast<std::uint32_t>(at);
            ++count;
        }
    }
    return count;
#else
    (void)readableAfter;
    return FindTabsByWords(text, out, room);
#endif
}

std::size_t FindTabsByWords(std::string_view text, std::uint32_t* out, std::size_t room) {
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        count += StoreMarked(TabMask8(text.data() + at), at, out + std::min(count, room));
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
