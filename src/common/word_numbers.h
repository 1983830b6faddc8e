#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// Reading short fields of digits a machine word at a time: the record lines of
// a long log are read this way, where the byte-at-a-time readers of
// common/numbers.h would spend a branch on every digit.

namespace harvold {

// The most bytes WordDecimal and WordDigits take.
inline constexpr std::size_t kWordFieldBytes = 8;

namespace word_field {

// The low `bytes` bytes of a word, 0 to 8 of them: one load instead of the
// shifts that make the mask.
inline constexpr std::array<std::uint64_t, kWordFieldBytes + 1> kLowBytes{
    0,
    0xFF,
    0xFFFF,
    0xFFFFFF,
    0xFFFFFFFF,
    0xFFFFFFFFFF,
    0xFFFFFFFFFFFF,
    0xFFFFFFFFFFFFFF,
    0xFFFFFFFFFFFFFFFF,
};
[[gnu::always_inline]] inline std::uint64_t Low(std::size_t bytes) {
    return kLowBytes[bytes];
}

// Whether the low `size` bytes of `word` (1 to 8) are all digits: a digit is
// 0x30 to 0x39, its high half 3 and no carry out of its low half on adding 6.
[[gnu::always_inline]] inline bool AllDigits(std::uint64_t word, std::size_t size) {
    constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0;
    constexpr std::uint64_t kZeros = 0x3030303030303030;
    const std::uint64_t used = Low(size);
    return (word & kHighHalves & used) == (kZeros & used) &&
           ((word + 0x0606060606060606) & kHighHalves & used) == (kZeros & used);
}

// The number the low `size` digits of `word` (1 to 8, first digit lowest)
// write: zeros go before them, then the digits are joined in pairs, fours and
// the eight.
[[gnu::always_inline]] inline std::uint64_t DigitsValue(std::uint64_t word, std::size_t size) {
    std::uint64_t digits = (word & 0x0F0F0F0F0F0F0F0F) << (8 * (kWordFieldBytes - size));
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFF;
    return (digits * 10000 + (digits >> 32)) & 0xFFFFFFFF;
}

// The high bit of every byte of `word` equal to `c` (not 0).
[[gnu::always_inline]] inline std::uint64_t BytesEqual(std::uint64_t word, unsigned char c) {
    constexpr std::uint64_t kLowSevens = 0x7F7F7F7F7F7F7F7F;
    const std::uint64_t x = word ^ (0x0101010101010101 * c);
    return ~(((x & kLowSevens) + kLowSevens) | x) & 0x8080808080808080;
}

}  // namespace word_field

// A field of 1 to kWordFieldBytes digits and nothing else, held in the low
// `size` bytes of `word` (its first byte lowest; the bytes above are any):
// true with its number in `value`. Otherwise false, `value` untouched.
[[gnu::always_inline]] inline bool WordDigits(std::uint64_t word, std::size_t size,
                                              std::uint64_t& value) {
    if (size == 0 || size > kWordFieldBytes || !word_field::AllDigits(word, size)) {
        return false;
    }
    value = word_field::DigitsValue(word, size);
    return true;
}

// PlainDecimal for a field of at most kWordFieldBytes bytes held as for
// WordDigits, read a word at a time instead of a byte at a time. False (with
// `value` untouched) for a field it does not take, PlainDecimal's (common/numbers.h) rejects
// among them; otherwise the same value PlainDecimal reads.
[[gnu::always_inline]] inline bool WordDecimal(std::uint64_t word, std::size_t size,
                                               bool decimalComma, double& value) {
    static constexpr std::array<double, kWordFieldBytes> kPowersOfTen{1e0, 1e1, 1e2, 1e3,
                                                                      1e4, 1e5, 1e6, 1e7};
    if (size == 0 || size > kWordFieldBytes) {
        return false;
    }
    word &= word_field::Low(size);
    const auto first = static_cast<unsigned char>(word);
    const bool negative = first == '-';
    if (negative || first == '+') {
        word >>= 8;
        --size;
    }
    const std::uint64_t points =
        word_field::BytesEqual(word, '.') | (decimalComma ? word_field::BytesEqual(word, ',') : 0);
    std::size_t fraction = 0;
    if (points != 0) {
        if ((points & (points - 1)) != 0) {
            return false;
        }
        // The digits after the point move down over it.
        const auto at = static_cast<std::size_t>(std::countr_zero(points) / 8);
        const std::uint64_t before = (std::uint64_t{1} << (8 * at)) - 1;
        word = (word & before) | ((word >> 8) & ~before);
        fraction = size - at - 1;
        --size;
    }
    if (size == 0 || !word_field::AllDigits(word, size)) {
        return false;
    }
    double result = static_cast<double>(word_field::DigitsValue(word, size));
    if (fraction > 0) {
        result /= kPowersOfTen[fraction];
    }
    value = negative ? -result : result;
    return true;
}

}  // namespace harvold
