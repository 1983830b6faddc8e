#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Reading numbers out of text. Each reader names its rule; callers pick the
// one whose rule they need rather than writing another loop.

namespace harvold {

// Results of ValidateInt / ValidateFloat.
inline constexpr int kNumberValid = 1;
inline constexpr int kNumberInvalid = 2;
// What the prompt returns (the OK/Cancel answers of a warning box).
inline constexpr int kPromptOk = 6;
inline constexpr int kPromptCancel = 7;

// Shows a warning with OK and Cancel and returns kPromptOk or kPromptCancel.
using OkCancelPrompt = std::function<int(const std::string& message)>;

// Which characters may come before a number.
enum class Blanks {
    Spaces,         // ' ' only (fixed-width fields)
    SpacesAndTabs,  // ' ' and '\t'
    WhiteSpace,     // ' ' and '\t' to '\r'
};

// The largest magnitude the integer readers count up to; beyond it they stay
// there, so `limit` must not exceed it.
inline constexpr long long kMaxSaturation = 100'000'000'000'000'000;

// Leading integer: `blanks`, an optional sign and the digits after it; reading
// stops at the first other character, and no digits read as 0. The magnitude
// saturates at `limit`.
long long LeadingInteger(std::string_view text, Blanks blanks, long long limit);

// Whole-field integer: `blanks`, an optional sign and at least one digit with
// nothing after them; no value otherwise, also when the magnitude exceeds
// LLONG_MAX.
std::optional<long long> WholeInteger(std::string_view text, Blanks blanks);

// Saturating whole-field integer: as WholeInteger, but the magnitude stops at
// `limit` instead of failing.
std::optional<long long> SaturatingInteger(std::string_view text, Blanks blanks, long long limit);

// Whole-field decimal: white space, an optional sign, digits with an optional
// '.' fraction and exponent ('.' whatever the locale), nothing after; no
// value for infinities, NaN and hexadecimal.
std::optional<double> WholeDecimal(std::string_view text);

// The most digits PlainDecimal reads: more could overflow its 64-bit mantissa.
inline constexpr std::size_t kPlainDecimalDigits = 19;

// The common field, digits with an optional sign and decimal point ('.', or
// ',' too with `decimalComma`), read without a library call into `value`: the
// nearest double to the field's value, as strtod gives in the C locale. False
// (with `value` untouched) for any other form, for more than
// kPlainDecimalDigits digits or a mantissa past 2^53: WholeDecimal reads those.
[[gnu::always_inline]] inline bool PlainDecimal(std::string_view field, bool decimalComma,
                                                double& value) {
    // Doubles up to 2^53 are whole numbers held exactly, as are the powers of
    // ten up to 10^22: the quotient of two of them is rounded once.
    constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
    static constexpr std::array<double, 23> kExactPowersOfTen{
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
    };
    static_assert(kPlainDecimalDigits < kExactPowersOfTen.size());
    const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    const char* at = field.data();
    const char* const end = at + field.size();
    const bool negative = at != end && *at == '-';
    if (at != end && (*at == '-' || *at == '+')) {
        ++at;
    }
    std::uint64_t mantissa = 0;
    const char* const digitsStart = at;
    for (; at != end && digit(*at); ++at) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*at - '0');
    }
    std::size_t digits = static_cast<std::size_t>(at - digitsStart);
    std::size_t fraction = 0;
    if (at != end && (*at == '.' || (decimalComma && *at == ','))) {
        const char* const fractionStart = ++at;
        for (; at != end && digit(*at); ++at) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*at - '0');
        }
        fraction = static_cast<std::size_t>(at - fractionStart);
        digits += fraction;
    }
    if (at != end || digits == 0 || digits > kPlainDecimalDigits || mantissa > kExactMantissa) {
        return false;
    }
    double result = static_cast<double>(mantissa);
    if (fraction > 0) {
        result /= kExactPowersOfTen[fraction];
    }
    value = negative ? -result : result;
    return true;
}

// The value of text as a base-10 int (leading white space and a sign
// allowed) when nothing follows the number; 0 otherwise, also when the value
// does not fit an int.
int ParseInt(const std::string& text);

// The value of text in the usual decimal syntax with optional exponent
// (leading white space and a sign allowed; '.' is the decimal point whatever
// the locale) when nothing follows it; 0 otherwise, also for infinities and
// NaN.
double ParseFloat(const std::string& text);

// Stores the parsed value in *out (when out is given) in every case and
// returns kNumberValid when text is a whole number within lower..upper.
// Otherwise kNumberInvalid, or, when showMessage is 1, the answer of prompt
// to messageFormat formatted with (lower, upper) as two ints ("%d") for
// ValidateInt, two doubles ("%g", "%f", ...) for ValidateFloat. messageFormat
// is one of the program's own texts.
int ValidateInt(const std::string& text, int upper, int lower, const char* messageFormat,
                int showMessage, int* out, const OkCancelPrompt& prompt);
int ValidateFloat(const std::string& text, double upper, double lower, const char* messageFormat,
                  int showMessage, double* out, const OkCancelPrompt& prompt);

}  // namespace harvold
