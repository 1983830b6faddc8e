#pragma once

#include <functional>
#include <string>

// Numbers typed by the user into settings fields.

namespace harvold {

// Results of ValidateInt / ValidateFloat.
inline constexpr int kNumberValid = 1;
inline constexpr int kNumberInvalid = 2;
// What the prompt returns (the OK/Cancel answers of a warning box).
inline constexpr int kPromptOk = 6;
inline constexpr int kPromptCancel = 7;

// Shows a warning with OK and Cancel and returns kPromptOk or kPromptCancel.
using OkCancelPrompt = std::function<int(const std::string& message)>;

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
