/*
 * Reads numbers out of text under named rules. Shared helpers skip blanks and one sign, then walk
 * the digits. LeadingInteger stops at the first other character, WholeInteger fails on anything
 * after the digits or on overflow, and SaturatingInteger clamps instead of failing. WholeDecimal
 * checks the syntax itself before handing the unsigned part to std::from_chars. ParseInt and
 * ParseFloat turn every failure into 0, and ValidateInt and ValidateFloat add a range check and an
 * optional OK/Cancel prompt.
 */
#include "common/numbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

#include "common/text_format.h"

namespace harvold {
namespace {

bool IsSpace(char c) {
    // '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return, the
    // C-locale white space, with no locale involved.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c, Blanks blanks) {
    switch (blanks) {
        case Blanks::Spaces:
            return c == ' ';
        case Blanks::SpacesAndTabs:
            return c == ' ' || c == '\t';
        case Blanks::WhiteSpace:
            return IsSpace(c);
    }
    return false;
}

// Position after leading blanks and an optional sign; negative tells the sign.
size_t SkipBlanksAndSign(std::string_view text, Blanks blanks, bool& negative) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i], blanks)) {
        ++i;
    }
    // Only one sign is taken: in "--5" the second '-' is not a digit, so no digits follow.
    negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    return i;
}

size_t SkipDigits(std::string_view text, size_t i) {
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    return i;
}

// The saturated magnitude of the digits in text[from, to).
long long DigitsValue(std::string_view text, size_t from, size_t to, long long limit) {
    // With the magnitude held at or below 10^17, value * 10 + 9 stays far below LLONG_MAX, so the
    // loop cannot overflow.
    limit = std::min(limit, kMaxSaturation);
    long long value = 0;
    for (size_t i = from; i < to; ++i) {
        // Once the limit is reached it stays there: "123" with limit 50 gives 1, 12, then min(123,
        // 50) = 50.
        value = std::min(value * 10 + (text[i] - '0'), limit);
    }
    return value;
}

// The digits of a whole field: their span, or false when anything else is there.
bool WholeDigits(std::string_view text, Blanks blanks, size_t& start, bool& negative) {
    start = SkipBlanksAndSign(text, blanks, negative);
    const size_t end = SkipDigits(text, start);
    // At least one digit and nothing after it: "", "+" and "12 " all fail.
    return end != start && end == text.size();
}

std::optional<int> ReadInt(std::string_view text) {
    const std::optional<long long> value = WholeInteger(text, Blanks::WhiteSpace);
    // "2147483648" is a valid long long but lies outside int, so it gives no value.
    if (!value || *value < INT_MIN || *value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

}  // namespace

long long LeadingInteger(std::string_view text, Blanks blanks, long long limit) {
    bool negative = false;
    const size_t start = SkipBlanksAndSign(text, blanks, negative);
    // "12abc" gives 12 and "abc" gives 0, because SkipDigits then returns start.
    const long long value = DigitsValue(text, start, SkipDigits(text, start), limit);
    return negative ? -value : value;
}

std::optional<long long> WholeInteger(std::string_view text, Blanks blanks) {
    bool negative = false;
    size_t start = 0;
    if (!WholeDigits(text, blanks, start, negative)) {
        return std::nullopt;
    }
    long long value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const int digit = text[i] - '0';
        // value * 10 + digit fits exactly when value <= (LLONG_MAX - digit) / 10, tested before
        // the multiplication.
        if (value > (LLONG_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::optional<long long> SaturatingInteger(std::string_view text, Blanks blanks, long long limit) {
    bool negative = false;
    size_t start = 0;
    if (!WholeDigits(text, blanks, start, negative)) {
        return std::nullopt;
    }
    const long long value = DigitsValue(text, start, text.size(), limit);
    return negative ? -value : value;
}

std::optional<double> WholeDecimal(std::string_view text) {
    bool negative = false;
    // The sign is stripped here, so from_chars only ever sees unsigned text, and a leading '+' is
    // accepted.
    const size_t start = SkipBlanksAndSign(text, Blanks::WhiteSpace, negative);
    size_t i = SkipDigits(text, start);
    size_t digits = i - start;
    if (i < text.size() && text[i] == '.') {
        const size_t fraction = i + 1;
        i = SkipDigits(text, fraction);
        digits += i - fraction;
    }
    // ".5" and "5." pass, but a lone "." has no digits and fails.
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        i = SkipDigits(text, exponent);
        // An exponent needs digits: "1e" and "1e+" fail.
        if (i == exponent) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
    // A value out of range, such as "1e400", is reported through error and gives no value.
    if (error != std::errc() || end != text.data() + i || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

namespace {

template <typename Number, typename Bound>
int Validate(const std::optional<Number>& value, Bound upper, Bound lower,
             const std::string& message, int showMessage, const OkCancelPrompt& prompt) {
    // An empty optional never passes, and when lower is greater than upper no value passes.
    if (value && lower <= *value && *value <= upper) {
        return kNumberValid;
    }
    // Only showMessage equal to 1 asks; any other value, or an empty prompt, returns
    // kNumberInvalid.
    if (showMessage != 1 || !prompt) {
        return kNumberInvalid;
    }
    return prompt(message);
}

}  // namespace

int ParseInt(const std::string& text) {
    // " 42" gives 42, while "42x" and "3000000000" give 0.
    return ReadInt(text).value_or(0);
}

double ParseFloat(const std::string& text) {
    return WholeDecimal(text).value_or(0.0);
}

int ValidateInt(const std::string& text, int upper, int lower, const char* messageFormat,
                int showMessage, int* out, const OkCancelPrompt& prompt) {
    const std::optional<int> value = ReadInt(text);
    // The value is stored before the range test, so 500 with upper 100 is still written as 500.
    if (out) {
        *out = value.value_or(0);
    }
    // The message is built even when no prompt follows, with lower first; a null format passes an
    // empty message.
    const std::string message = messageFormat ? FormatText(messageFormat, lower, upper) : "";
    return Validate(value, upper, lower, message, showMessage, prompt);
}

int ValidateFloat(const std::string& text, double upper, double lower, const char* messageFormat,
                  int showMessage, double* out, const OkCancelPrompt& prompt) {
    const std::optional<double> value = WholeDecimal(text);
    if (out) {
        *out = value.value_or(0.0);
    }
    const std::string message = messageFormat ? FormatText(messageFormat, lower, upper) : "";
    return Validate(value, upper, lower, message, showMessage, prompt);
}

}  // namespace harvold
