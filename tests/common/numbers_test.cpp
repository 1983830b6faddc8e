/*
 * Tests the number readers. The integer readers differ in which blanks they skip, whether trailing
 * text is allowed and how they handle overflow. The word readers must agree bit for bit with the
 * byte readers. Also covered are ParseInt and ParseFloat and the range checks that ask through a
 * prompt callback.
 */
#include "common/numbers.h"
#include "common/word_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace harvold {
namespace {

// Every reader against the same texts: where the rules differ shows at once.
TEST(NumbersTest, ReadersByRule) {
    // A small limit makes clamping show at 1001 instead of only at the edge of long long.
    constexpr long long kLimit = 1000;
    using Opt = std::optional<long long>;
    // LeadingInteger reads as far as digits go, returns 0 when none start the text, and clamps to
    // plus or minus the limit. WholeInteger needs the whole text and fails past long long.
    // SaturatingInteger needs the whole text but clamps. WholeDecimal takes leading white space of
    // any kind, whatever the Blanks setting.
    struct Case {
        std::string text;
        Blanks blanks;
        long long leading;              // LeadingInteger(text, blanks, kLimit)
        Opt whole;                      // WholeInteger(text, blanks)
        Opt saturating;                 // SaturatingInteger(text, blanks, kLimit)
        std::optional<double> decimal;  // WholeDecimal(text)
    };
    const Opt none;
    // Blanks::Spaces skips only spaces, SpacesAndTabs adds tabs, and WhiteSpace also takes a line
    // feed. A refused leading blank gives 0 or nothing, and a trailing space fails every
    // whole-text reader.
    const Case cases[] = {
        {"42", Blanks::Spaces, 42, 42, 42, 42.0},
        {"-42", Blanks::Spaces, -42, -42, -42, -42.0},
        {"+7", Blanks::Spaces, 7, 7, 7, 7.0},
        {"  7", Blanks::Spaces, 7, 7, 7, 7.0},
        {"\t7", Blanks::Spaces, 0, none, none, 7.0},
        {"\t7", Blanks::SpacesAndTabs, 7, 7, 7, 7.0},
        {"\n7", Blanks::SpacesAndTabs, 0, none, none, 7.0},
        {"\n7", Blanks::WhiteSpace, 7, 7, 7, 7.0},
        {"12x", Blanks::Spaces, 12, none, none, std::nullopt},
        {"12 ", Blanks::Spaces, 12, none, none, std::nullopt},
        {"1.5", Blanks::Spaces, 1, none, none, 1.5},
        {"", Blanks::Spaces, 0, none, none, std::nullopt},
        {"-", Blanks::Spaces, 0, none, none, std::nullopt},
        {"+-1", Blanks::Spaces, 0, none, none, std::nullopt},
        {"x9", Blanks::Spaces, 0, none, none, std::nullopt},
        {"1000", Blanks::Spaces, 1000, 1000, 1000, 1000.0},
        {"1001", Blanks::Spaces, kLimit, 1001, kLimit, 1001.0},
        {"-123456", Blanks::Spaces, -kLimit, -123456, -kLimit, -123456.0},
        {"9223372036854775807", Blanks::Spaces, kLimit, 9223372036854775807LL, kLimit,
         9.223372036854775807e18},
        {"9223372036854775808", Blanks::Spaces, kLimit, none, kLimit, 9.223372036854775808e18},
        {"99999999999999999999999", Blanks::Spaces, kLimit, none, kLimit, 1e23},
        {"1e3", Blanks::Spaces, 1, none, none, 1000.0},
        {".5", Blanks::Spaces, 0, none, none, 0.5},
        {"inf", Blanks::Spaces, 0, none, none, std::nullopt},
        {"0x10", Blanks::Spaces, 0, none, none, std::nullopt},
        {"1e999", Blanks::Spaces, 1, none, none, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << '"' << c.text << "\" blanks " << static_cast<int>(c.blanks));
        EXPECT_EQ(LeadingInteger(c.text, c.blanks, kLimit), c.leading);
        EXPECT_EQ(WholeInteger(c.text, c.blanks), c.whole);
        EXPECT_EQ(SaturatingInteger(c.text, c.blanks, kLimit), c.saturating);
        EXPECT_EQ(WholeDecimal(c.text), c.decimal);
    }
    // The limit cannot push the count past what a long long holds.
    EXPECT_EQ(LeadingInteger("99999999999999999999999", Blanks::Spaces, LLONG_MAX), kMaxSaturation);
}

// The word readers take a short field with any bytes above it, and must read
// exactly what the byte readers read, or leave the field to them.
TEST(NumbersTest, WordReadersAgreeWithTheByteReaders) {
    // Builds the 64-bit word a field would occupy, with its bytes at the start and `above` filling
    // the rest. This lets each check show that bytes past the field never change the result.
    const auto wordOf = [](const std::string& field, std::uint64_t above) {
        std::uint64_t word = above;
        std::memcpy(&word, field.data(), std::min(field.size(), sizeof word));
        return word;
    };
    // For both comma settings, a word read may succeed only where the byte reader does. Its double
    // must match bit for bit, so -0 and 0 differ. When the word reader declines, it must leave its
    // output untouched. WordDigits must accept exactly the non-empty all-digit fields of at most
    // kWordFieldBytes.
    const auto check = [&](const std::string& field, std::uint64_t above) {
        for (const bool comma : {false, true}) {
            double plain = -1.0;
            double fromWord = -1.0;
            const bool plainRead = PlainDecimal(field, comma, plain);
            const bool wordRead = WordDecimal(wordOf(field, above), field.size(), comma, fromWord);
            if (wordRead) {
                EXPECT_TRUE(plainRead) << field;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(fromWord),
                          std::bit_cast<std::uint64_t>(plain))
                    << field;
            } else {
                EXPECT_EQ(fromWord, -1.0) << field;
            }
        }
        std::uint64_t digits = 0;
        const bool allDigits = !field.empty() && field.size() <= kWordFieldBytes &&
                               field.find_first_not_of("0123456789") == std::string::npos;
        EXPECT_EQ(WordDigits(wordOf(field, above), field.size(), digits), allDigits) << field;
        if (allDigits) {
            EXPECT_EQ(digits, std::stoull(field)) << field;
        }
    };
    // The forms a log holds, each taken by the word reader.
    for (const std::string field :
         {"0", "7", "01", "08.5", "+21.5", "-0", "-0.0", "045.6", "99999999", "12345678", ".25",
          "3.", "-.75", "1,5", "0.000001"}) {
        // Each of these forms must be taken by the word reader with the comma allowed. Each is
        // then checked with all-zero and all-one bytes above it.
        double value = 0.0;
        EXPECT_TRUE(WordDecimal(wordOf(field, 0), field.size(), true, value)) << field;
        check(field, 0);
        check(field, ~std::uint64_t{0});
    }
    // What it must leave alone.
    for (const std::string field : {"", "-", "+", ".", "-.", "1.2.3", "1,2.3", "+-1", "1e3", " 12",
                                    "12 ", "0x1", "/", ":", "123456789"}) {
        // Each of these may be declined, or else read exactly as the byte reader reads it.
        check(field, 0x3030303030303030);
    }
    // Every byte next to the digits and the point, in every place.
    std::mt19937_64 random(29);
    const std::string bytes = "0123456789.,+-/:eE \t\x80\xff";
    // Each field is 1 to kWordFieldBytes long. About one byte in three comes from the list of
    // separators, signs, letters, blanks and high bytes, and the rest are digits. The bytes above
    // are random too.
    for (int n = 0; n < 100000; ++n) {
        std::string field;
        const std::size_t size = 1 + random() % kWordFieldBytes;
        for (std::size_t i = 0; i < size; ++i) {
            field += random() % 3 == 0 ? bytes[random() % bytes.size()]
                                       : static_cast<char>('0' + random() % 10);
        }
        check(field, random());
    }
}

TEST(NumbersTest, ParseInt) {
    struct Case {
        std::string text;
        int value;
    };
    // ParseInt takes the whole text after any leading white space, with one sign. Trailing text or
    // space, a value outside int, an embedded NUL or a high byte gives 0.
    const Case cases[] = {
        {"12", 12},
        {" 12", 12},
        {"\t\n-7", -7},
        {"+5", 5},
        {"007", 7},
        {"12x", 0},
        {"12 ", 0},
        {"", 0},
        {"-", 0},
        {"+ 5", 0},
        {"1.5", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999999", 0},
        {std::string("12\0"
                     "3",
                     4),
         0},
        {"\xb2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInt(c.text), c.value);
    }
}

TEST(NumbersTest, ParseFloat) {
    struct Case {
        std::string text;
        double value;
    };
    // ParseFloat accepts exponents and a missing integer or fraction part. A comma, trailing text
    // or space, inf, nan, hex or overflow gives 0.
    const Case cases[] = {
        {"1.5", 1.5},    {" -2.25", -2.25}, {"+3", 3.0},     {".5", 0.5},   {"5.", 5.0},
        {"1e3", 1000.0}, {"2.5E-1", 0.25},  {"1e+2", 100.0}, {"1,5", 0.0},  {"1.5x", 0.0},
        {"e3", 0.0},     {"1e", 0.0},       {".", 0.0},      {"", 0.0},     {"inf", 0.0},
        {"nan", 0.0},    {"0x10", 0.0},     {"1e999", 0.0},  {"1.5 ", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(ParseFloat(c.text), c.value);
    }
}

TEST(NumbersTest, ParseFloatIgnoresTheLocaleDecimalComma) {
    // The locale is restored before any check runs, so a failing check cannot leave other tests
    // with a decimal comma.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        // CI installs one, so there a skip would hide the check.
        const char* require = std::getenv("HARVOLD_REQUIRE_LOCALE");
        if (require && std::string(require) == "1") {
            FAIL() << "no locale with a decimal comma installed (HARVOLD_REQUIRE_LOCALE=1)";
        }
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    const double value = ParseFloat("2.5");
    const double comma = ParseFloat("2,5");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_DOUBLE_EQ(value, 2.5);
    EXPECT_DOUBLE_EQ(comma, 0.0);
}

TEST(NumbersTest, ValidateInt) {
    struct Case {
        std::string text;
        int showMessage;
        int answer;  // what the user clicks when asked
        int result;
        int stored;
        bool asked;
    };
    // The limits are passed as maximum 10, then minimum 1, yet the message lists 1 first. With
    // showMessage 0 or 2, bad text gives kNumberInvalid without asking. With 1, the prompt's
    // answer is returned. Out-of-range values are still stored; unparsable text stores 0.
    const Case cases[] = {
        {"5", 1, kPromptOk, kNumberValid, 5, false},
        {"1", 0, kPromptOk, kNumberValid, 1, false},
        {"10", 0, kPromptOk, kNumberValid, 10, false},
        {"0", 0, kPromptOk, kNumberInvalid, 0, false},
        {"11", 2, kPromptOk, kNumberInvalid, 11, false},
        {"5x", 0, kPromptOk, kNumberInvalid, 0, false},
        {"0", 1, kPromptOk, kPromptOk, 0, true},
        {"-3", 1, kPromptCancel, kPromptCancel, -3, true},
        {"", 1, kPromptCancel, kPromptCancel, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> asked;
        const OkCancelPrompt prompt = [&](const std::string& message) {
            asked.push_back(message);
            return c.answer;
        };
        int stored = -100;
        EXPECT_EQ(ValidateInt(c.text, 10, 1, "Enter a value from %d to %d", c.showMessage, &stored,
                              prompt),
                  c.result);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(asked, c.asked ? std::vector<std::string>{"Enter a value from 1 to 10"}
                                 : std::vector<std::string>{});
    }
    // A null output and a null prompt are accepted, and the result stays kNumberInvalid whether or
    // not a message was requested.
    EXPECT_EQ(ValidateInt("99", 10, 1, "%d..%d", 0, nullptr, nullptr), kNumberInvalid);
    EXPECT_EQ(ValidateInt("99", 10, 1, "%d..%d", 1, nullptr, nullptr), kNumberInvalid);
}

TEST(NumbersTest, ValidateFloat) {
    std::vector<std::string> asked;
    const OkCancelPrompt prompt = [&](const std::string& message) {
        asked.push_back(message);
        return kPromptCancel;
    };
    double stored = -1;
    // Both limits are inclusive. "2" is out of range and silent yet still stored. "0.1x" stores 0
    // and asks once, with the limits formatted to two places, and the prompt's Cancel is returned.
    EXPECT_EQ(ValidateFloat("0.5", 1.5, 0.25, "%.2f..%.2f", 1, &stored, prompt), kNumberValid);
    EXPECT_DOUBLE_EQ(stored, 0.5);
    EXPECT_EQ(ValidateFloat("1.5", 1.5, 0.25, "%.2f..%.2f", 1, &stored, prompt), kNumberValid);
    EXPECT_EQ(ValidateFloat("2", 1.5, 0.25, "%.2f..%.2f", 0, &stored, prompt), kNumberInvalid);
    EXPECT_DOUBLE_EQ(stored, 2.0);
    EXPECT_EQ(ValidateFloat("0.1x", 1.5, 0.25, "%.2f..%.2f", 1, &stored, prompt), kPromptCancel);
    EXPECT_DOUBLE_EQ(stored, 0.0);
    EXPECT_EQ(asked, std::vector<std::string>{"0.25..1.50"});
}

}  // namespace
}  // namespace harvold
