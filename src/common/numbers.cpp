#include "common/numbers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

#include "common/text_format.h"

namespace harvold {
namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Position after leading white space and an optional sign; negative tells the sign.
size_t SkipSpaceAndSign(const std::string& text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    return i;
}

size_t SkipDigits(const std::string& text, size_t i) {
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    return i;
}

std::optional<int> ReadInt(const std::string& text) {
    bool negative = false;
    const size_t start = SkipSpaceAndSign(text, negative);
    const size_t end = SkipDigits(text, start);
    if (end == start || end != text.size()) {
        return std::nullopt;
    }
    long long value = 0;
    for (size_t i = start; i < end; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<double> ReadFloat(const std::string& text) {
    bool negative = false;
    const size_t start = SkipSpaceAndSign(text, negative);
    size_t i = SkipDigits(text, start);
    size_t digits = i - start;
    if (i < text.size() && text[i] == '.') {
        const size_t fraction = i + 1;
        i = SkipDigits(text, fraction);
        digits += i - fraction;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        i = SkipDigits(text, exponent);
        if (i == exponent) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
    if (error != std::errc() || end != text.data() + i || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

template <typename Number, typename Bound>
int Validate(const std::optional<Number>& value, Bound upper, Bound lower,
             const std::string& message, int showMessage, const OkCancelPrompt& prompt) {
    if (value && lower <= *value && *value <= upper) {
        return kNumberValid;
    }
    if (showMessage != 1 || !prompt) {
        return kNumberInvalid;
    }
    return prompt(message);
}

}  // namespace

int ParseInt(const std::string& text) {
    return ReadInt(text).value_or(0);
}

double ParseFloat(const std::string& text) {
    return ReadFloat(text).value_or(0.0);
}

int ValidateInt(const std::string& text, int upper, int lower, const char* messageFormat,
                int showMessage, int* out, const OkCancelPrompt& prompt) {
    const std::optional<int> value = ReadInt(text);
    if (out) {
        *out = value.value_or(0);
    }
    const std::string message = messageFormat ? FormatText(messageFormat, lower, upper) : "";
    return Validate(value, upper, lower, message, showMessage, prompt);
}

int ValidateFloat(const std::string& text, double upper, double lower, const char* messageFormat,
                  int showMessage, double* out, const OkCancelPrompt& prompt) {
    const std::optional<double> value = ReadFloat(text);
    if (out) {
        *out = value.value_or(0.0);
    }
    const std::string message = messageFormat ? FormatText(messageFormat, lower, upper) : "";
    return Validate(value, upper, lower, message, showMessage, prompt);
}

}  // namespace harvold
