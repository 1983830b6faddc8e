/*
 * Tests how tab-separated record lines are read: single number fields are checked bit for bit
 * against strtod, lines are cut at tabs, and each instrument's map of fields to value slots and
 * header fields is checked, along with the axis range lookup. The Parse helper runs every parse
 * path on one line: from split fields, from the line, from tab cuts, with a shared memo, and as a
 * whole line stored afterwards. It requires all of them to agree on the result and on the record
 * they leave, so each test that goes through Parse checks every path at once.
 */
#include "graph/record_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graph/axis_ranges.h"

namespace harvold {
namespace {

// `count` tab-separated fields "0", with chosen ones replaced.
std::string Line(int count, const std::map<int, std::string>& fields) {
    // Builds `count` fields joined by tabs; for example Line(3, {{1, "x"}}) gives "0\tx\t0", and a
    // count of 0 gives an empty line.
    std::string line;
    for (int i = 0; i < count; ++i) {
        const auto it = fields.find(i);
        line += (i == 0 ? "" : "\t") + (it == fields.end() ? std::string("0") : it->second);
    }
    return line;
}

// The parses of a record line (from its fields, from the line, and from the
// line cut at tabs found apart), which must agree on the result and on what
// they store over the record before.
bool Parse(InstrumentType instrument, int logFlag, const std::string& line, RecordValues& record) {
    // The record as it was before any parse, so the memo path and the store path start from the
    // same prior values that `record` is about to lose.
    const RecordValues before = record;
    // Separate copies let each path write its own record, so any difference in what they store
    // shows up in the comparisons below.
    RecordValues direct = record;
    RecordValues fromTabs = record;
    // This result and record are the reference that every other path must match.
    const bool parsed = ParseRecordFields(instrument, logFlag, SplitFields(line), record);
    EXPECT_EQ(ParseRecordLine(instrument, logFlag, line, false, direct), parsed) << line;
    EXPECT_EQ(direct, record) << line;
    // Tab positions are found here by a plain scan, so CutRecordLineAt is fed cuts that do not
    // come from the library's own cutting.
    std::vector<std::uint32_t> tabs;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            tabs.push_back(static_cast<std::uint32_t>(i));
        }
    }
    RecordLineCuts cuts;
    CutRecordLineAt(instrument, logFlag, line, tabs, cuts);
    EXPECT_EQ(ParseCutRecordLine(instrument, logFlag, line, cuts, false, fromTabs), parsed) << line;
    EXPECT_EQ(fromTabs, record) << line;
    // A memo that has read the lines of the tests before changes nothing.
    static RecordParseMemo memo;
    // Starts from `before`, not from `record`, which the reference parse has already overwritten.
    RecordValues remembered = before;
    EXPECT_EQ(ParseCutRecordLine(instrument, logFlag, line, cuts, false, remembered, &memo), parsed)
        << line;
    EXPECT_EQ(remembered, record) << line;
    // Read apart, then stored over the record before, a whole line gives
    // the same values.
    RecordValues apart;
    // A false result from the whole-line path is allowed even when the other paths succeed; only a
    // success is checked, and it must imply `parsed`.
    if (ParseWholeCutRecordLine(instrument, logFlag, line, cuts, false, apart)) {
        EXPECT_TRUE(parsed) << line;
        RecordValues stored = before;
        // StoreWholeRecord lays the values read apart over `before`, so slots the map does not
        // write must keep their previous values just as they do in `record`.
        StoreWholeRecord(instrument, logFlag, apart, stored);
        EXPECT_EQ(stored, record) << line;
    }
    return parsed;
}

// The same bits: -0.0 is not 0.0 here.
void ExpectSameDouble(std::optional<double> got, std::optional<double> expected,
                      const std::string& field) {
    // ASSERT leaves the helper at once when only one side has a value, so the bits are compared
    // only when both exist.
    ASSERT_EQ(got.has_value(), expected.has_value()) << field;
    if (got) {
        // Comparing bit patterns rather than using == makes 0.0 against -0.0, or a difference in
        // the last mantissa bit, count as a mismatch.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(*expected))
            << field << " read " << *got << ", strtod " << *expected;
    }
}

// strtod in the C locale over the whole field; nullopt when it stops early.
std::optional<double> Strtod(const std::string& field) {
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    // An empty field leaves `end` at the start, which is also the end, so it gives 0.0, matching
    // the empty-field case in AcceptWholeBaseTenNumbersOnly.
    return end == field.c_str() + field.size() ? std::optional<double>(value) : std::nullopt;
}

TEST(NumberFields, DecimalsAreStrtodsDouble) {
    // Halfway and near-halfway cases, the limits of the exact mantissa and
    // powers of ten, and forms only the library reads.
    const std::vector<std::string> fields{
        "0.1",
        "0.3",
        "-0",
        "-0.0",
        "+0.000",
        "045.6",
        "+21.5",
        "08.5",
        "1013",
        "999999.9",
        "0.30000000000000004",
        "9007199254740992",
        "9007199254740993",
        "900719925474099.3",
        "9007199254740992.5",
        "1234567890123456789",
        "12345678901234567890",
        "0.0000000000000000001",
        "0.00000000000000000001",
        "000000000000000000001.5",
        "1.00000000000000011102230246251565404236316680908203125",
        "2.2250738585072011e-308",
        "1.7976931348623157e308",
        "4.9e-324",
        "123.456e2",
        "3.",
        ".25",
        "-.75",
    };
    // Every listed field must give exactly what strtod gives, including the cases where both
    // reject it.
    for (const std::string& field : fields) {
        ExpectSameDouble(ParseDecimalField(field), Strtod(field), field);
    }
    // Every shape of the common form, up to the digits where the library
    // takes over.
    std::mt19937_64 random(17);
    for (int n = 0; n < 20000; ++n) {
        // From 1 to 22 digits, with a quarter of the fields negative.
        const int digits = 1 + static_cast<int>(random() % 22);
        std::string field = random() % 4 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            field += static_cast<char>('0' + random() % 10);
        }
        // Four fields in five get a point, placed 0 to `digits` characters from the end; for
        // example "-123" with an offset of 3 becomes "-.123", and an offset of 0 gives "-123.".
        if (random() % 5 != 0) {
            field.insert(field.size() - random() % (static_cast<std::uint64_t>(digits) + 1), ".");
        }
        ExpectSameDouble(ParseDecimalField(field), Strtod(field), field);
    }
}

TEST(NumberFields, DecimalCommaReadsAsThePointOnlyWhenAsked) {
    struct Case {
        std::string field;
        std::optional<double> withComma;
    };
    const std::vector<Case> cases{
        {"12,5", 12.5},    {"-0,1", -0.1},          {",5", 0.5},
        {"1,5e3", 1500.0}, {"1,2,3", std::nullopt}, {"1,2.3", std::nullopt},
    };
    for (const Case& c : cases) {
        // With the comma flag a single comma acts as the decimal point, even before an exponent; a
        // second comma, or a comma followed by a point, rejects the field.
        ExpectSameDouble(ParseDecimalField(c.field, true), c.withComma, c.field);
        // Without the flag, any comma rejects the field.
        EXPECT_EQ(ParseDecimalField(c.field), std::nullopt) << c.field;
    }
    // Comma mode still reads a point as the decimal point.
    ExpectSameDouble(ParseDecimalField("0.1", true), 0.1, "0.1");
}

TEST(SplitFields, CutsAtEveryTab) {
    struct Case {
        std::string line;
        std::vector<std::string_view> fields;
    };
    const std::vector<Case> cases{
        {"", {}},           {"abc", {"abc"}}, {"a\tb", {"a", "b"}}, {"a\t\tb", {"a", "", "b"}},
        {"a\t", {"a", ""}}, {"\t", {"", ""}},
    };
    for (const Case& c : cases) {
        // n tabs give n + 1 fields, empty ones included; the empty line alone gives no fields at
        // all.
        EXPECT_EQ(SplitFields(c.line), c.fields) << c.line;
    }
}

TEST(NumberFields, AcceptWholeBaseTenNumbersOnly) {
    struct Case {
        std::string field;
        std::optional<long> integer;
        std::optional<double> decimal;
    };
    // An empty field reads as 0 and leading whitespace is skipped, but trailing text, hex, inf,
    // nan, an overflowing exponent and a lone sign reject; an integer rejects points and
    // exponents, and twenty nines exceed a long but still read as a decimal.
    const std::vector<Case> cases{
        {"", 0, 0.0},
        {"  42", 42, 42.0},
        {"\t-7", -7, -7.0},
        {"+5", 5, 5.0},
        {"1.5", std::nullopt, 1.5},
        {".5", std::nullopt, 0.5},
        {"2.", std::nullopt, 2.0},
        {"1e3", std::nullopt, 1000.0},
        {"08", 8, 8.0},
        {"12 ", std::nullopt, std::nullopt},
        {"12x", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt, 1e20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseIntegerField(c.field), c.integer) << c.field;
        EXPECT_EQ(ParseDecimalField(c.field), c.decimal) << c.field;
    }
}

// Joins fields with tabs; an empty vector gives an empty line.
std::string Join(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        line += (i == 0 ? "" : "\t") + fields[i];
    }
    return line;
}

// Each instrument's map: a line of distinct numbers and where they must land.
TEST(ParseRecordFields, PutsEachFieldInItsSlot) {
    struct Case {
        InstrumentType instrument;
        int logFlag;
        std::vector<std::string> fields;
        // Slots with a non-zero result; the others read 0 unless untouched.
        std::map<int, float> slots;
        // Slots the map does not write: they keep their previous value.
        std::vector<int> untouched;
        // channel, plot, recordNo, day, month, hour, minute, second
        std::array<int, 8> header;
    };
    // clang-format off
    const std::vector<Case> cases{
        {kKolva3, 0,
         {"3", "17", "12", "6", "10", "30", "360", "-1.5", "1200", "15.25", "2", "25.5", "6.25",
          "250", "-3", "abc", "", "24", "-12.5", "280"},
         {{0, 360}, {1, -1.5f}, {4, 1200}, {2, 15.25f}, {3, 2}, {5, 25.5f}, {6, 6.25f}, {7, 250},
          {8, -3}, {10, 24}, {11, -12.5f}, {12, 280}},
         {13, 14, 15}, {0, 3, 17, 12, 6, 10, 30, 0}},
        {kVoq, 0,
         {"3", "17", "12", "6", "10", "30", "360", "0", "0", "0", "0", "0", "0", "0", "0", "x",
          "24", "-12.5", "280"},
         {{0, 360}, {10, 24}, {11, -12.5f}, {12, 280}},
         {13, 14, 15}, {0, 3, 17, 12, 6, 10, 30, 0}},
        {kVoq, 1,
         {"3", "17", "12", "6", "10", "30", "360", "0", "0", "0", "0", "0", "0", "0", "0", "x",
          "24", "-12.5", "280", "1013"},
         {{0, 360}, {10, 24}, {11, -12.5f}, {12, 280}, {14, 1013}},
         {13, 15}, {0, 3, 17, 12, 6, 10, 30, 0}},
        {kWid7, 0,
         {"3", "17", "12", "6", "10", "30", "380", "12.5", "-4", "9", "10", "11", "12", "13", "14",
          "15", "16", "1010", "7"},
         {{0, 380}, {2, 12.5f}, {5, -4}, {6, 9}, {7, 10}, {8, 11}, {9, 12}, {10, 13}, {11, 14},
          {12, 15}, {13, 16}, {14, 1010}, {15, 7}},
         {4}, {0, 3, 17, 12, 6, 10, 30, 0}},
        {kDyk2, 0,
         {"3", "17", "12", "6", "10", "30", "380", "12.5", "-4", "9", "10", "11", "12", "13", "14",
          "15", "16", "1010", "7"},
         {{0, 380}, {2, 12.5f}, {5, -4}, {6, 9}, {7, 10}, {8, 11}, {9, 12}, {10, 13}, {11, 14},
          {12, 15}, {13, 16}, {14, 1010}, {15, 7}},
         {4}, {0, 3, 17, 12, 6, 10, 30, 0}},
        {kMab6, 0,
         {"4", "2", "9999", "31", "12", "24", "60", "400", "8.5", "99.9", "10", "11", "12", "13",
          "14", "1000", "6"},
         {{0, 400}, {2, 8.5f}, {5, 99.9f}, {6, 10}, {7, 11}, {8, 12}, {9, 13}, {10, 14},
          {14, 1000}, {15, 6}},
         {4}, {4, 2, 9999, 31, 12, 24, 60, 0}},
        {kLun3, 0,
         {"1", "2", "3", "4", "", "100", "1", "2", "3", "4", "55.5", "6", "7", "8", "9", "-9",
          "99999"},
         {{0, 100}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 55.5f}, {6, 6}, {7, 7}, {8, 8}, {9, 9},
          {10, -9}, {14, 99999}},
         {11, 12, 13, 15}, {0, 0, 0, 1, 2, 3, 4, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Filling with -1 tells untouched slots apart from slots written as 0; channel 77 and
        // second 59 show that each map overwrites them: the expected headers have second 0
        // everywhere and channel 0 except for kMab6, which reads it from the first field.
        RecordValues record;
        record.values.fill(-1.0f);
        record.channel = 77;
        record.second = 59;
        // ASSERT inside the loop ends the whole test on the first line that fails to parse.
        ASSERT_TRUE(Parse(c.instrument, c.logFlag, Join(c.fields), record))
            << ToInt(c.instrument) << "/" << c.logFlag;
        // The kKolva3 and kVoq lines hold "abc" or "x" in field 15 and still parse, so that field
        // is not read; an empty field stores 0.
        for (int slot = 0; slot < kValueSlotCount; ++slot) {
            const auto it = c.slots.find(slot);
            const bool untouched =
                std::find(c.untouched.begin(), c.untouched.end(), slot) != c.untouched.end();
            // For example, with kVoq and logFlag 0 slot 14 is untouched and stays -1, while with
            // logFlag 1 the extra field "1013" lands there.
            const float expected = it != c.slots.end() ? it->second : untouched ? -1.0f : 0.0f;
            EXPECT_EQ(record.values[static_cast<size_t>(slot)], expected)
                << ToInt(c.instrument) << " slot " << slot;
        }
        // Same order as the case's header comment: channel, plot, recordNo, day, month, hour,
        // minute, second.
        const std::array<int, 8> header{record.channel, record.plot,  record.recordNo,
                                        record.day,     record.month, record.hour,
                                        record.minute,  record.second};
        EXPECT_EQ(header, c.header) << ToInt(c.instrument);
    }
}

// Lines whose fields come from a few texts, the bad and the odd among them, so
// that fields repeat and change as in a log: read with one memo, each line
// gives what it gives read alone, whether or not a comma is a point, as the
// model and its map change under the memo (the DYK-2 shares the WID-7's map,
// the VOQ's Log has its own) and lines come with a field too many or too few.
// Cutting a line gives the cuts of its tabs found apart.
TEST(ParseRecordLine, AMemoReadsEachLineAsItReadsAlone) {
    // The texts include bad and odd fields, so the memo has to recall failures and comma-dependent
    // reads as well as good values.
    const std::vector<std::string> texts{
        "0",      "01", "12",       "08.5",     "+21.5",    "-4",        "1,5", "1x",
        "",       " 7", "45.60",    "99",       "100",      "123456789", "1e2", "-0",
        "999999", ".5", "12345678", "1234.567", "-1234.56", "7\x89",     "1\t"};
    struct Reader {
        InstrumentType instrument;
        int logFlag;
        size_t fields;
    };
    // kWid7 fills three of the seven entries, so it comes up most often; the field counts are the
    // ones each map needs.
    const std::vector<Reader> readers{
        {kWid7, 0, 19}, {kWid7, 0, 19}, {kWid7, 0, 19}, {kDyk2, 0, 19},
        {kMab6, 0, 17}, {kVoq, 1, 20},  {kVoq, 0, 19},
    };
    std::mt19937_64 random(41);
    RecordParseMemo memo;
    RecordParseMemo wholeMemo;
    RecordValues alone;
    RecordValues remembered;
    // 21 fields cover the longest line, 20 fields plus one extra.
    std::vector<std::string> fields(21, "1");
    const Reader* reader = &readers[0];
    for (int n = 0; n < 40000; ++n) {
        // Each step changes one field, so consecutive lines mostly repeat and the memo is
        // exercised on near-identical input.
        fields[random() % fields.size()] = texts[random() % texts.size()];
        // The reader changes about once in 64 lines, and the memo is kept across the change.
        if (random() % 64 == 0) {
            reader = &readers[random() % readers.size()];
        }
        // Now and then a line with a field too many or too few.
        const size_t count =
            reader->fields + (random() % 32 == 0 ? 1 : 0) - (random() % 32 == 0 ? 1 : 0);
        const std::string line = Join(std::vector<std::string>(
            fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(count)));
        const bool comma = random() % 4 == 0;
        const InstrumentType instrument = reader->instrument;
        const int logFlag = reader->logFlag;
        // `alone` and `remembered` carry over from line to line; the ASSERT below keeps them
        // equal, so each line is stored over the same prior record in both.
        const bool parsed = ParseRecordLine(instrument, logFlag, line, comma, alone);
        EXPECT_EQ(ParseRecordLine(instrument, logFlag, line, comma, remembered, &memo), parsed)
            << line;
        ASSERT_EQ(remembered, alone) << line;
        RecordLineCuts cuts;
        // CutRecordLine finds the tabs itself and must give the same cuts as CutRecordLineAt given
        // the tabs found here.
        CutRecordLine(instrument, logFlag, line, cuts);
        std::vector<std::uint32_t> tabs;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\t') {
                tabs.push_back(static_cast<std::uint32_t>(i));
            }
        }
        RecordLineCuts cutApart;
        CutRecordLineAt(instrument, logFlag, line, tabs, cutApart);
        ASSERT_EQ(cuts.whole, cutApart.whole) << line;
        if (cuts.whole) {
            // A whole cut has count + 1 starts, one for each field and one after the last, and
            // only then are the starts compared.
            ASSERT_TRUE(std::equal(cuts.starts.begin(), cuts.starts.begin() + count + 1,
                                   cutApart.starts.begin()))
                << line;
        }
        // Fresh records for every line, while the whole-line memo lives across lines as a separate
        // memo from the one above.
        RecordValues whole;
        RecordValues wholeRemembered;
        const bool read = ParseWholeCutRecordLine(instrument, logFlag, line, cuts, comma, whole);
        EXPECT_EQ(ParseWholeCutRecordLine(instrument, logFlag, line, cuts, comma, wholeRemembered,
                                          &wholeMemo),
                  read)
            << line;
        // The values are compared only when the whole read succeeds.
        if (read) {
            ASSERT_EQ(wholeRemembered, whole) << line;
        }
    }
}

TEST(ParseRecordFields, RejectsWrongFieldCountsWithoutStoring) {
    struct Case {
        InstrumentType instrument;
        int logFlag;
        int fieldCount;
    };
    // The right counts are 20 for kKolva3, 19 or 20 for kVoq with logFlag 0 or 1, 19 for kWid7 and
    // kDyk2, and 17 for kMab6 and kLun3; instrument 6 and kNoInstrument fail at any count.
    const std::vector<Case> cases{
        {kKolva3, 0, 19},       {kKolva3, 0, 21}, {kVoq, 0, 20},
        {kVoq, 1, 19},          {kWid7, 0, 20},   {kDyk2, 0, 18},
        {kMab6, 0, 16},         {kLun3, 0, 18},   {static_cast<InstrumentType>(6), 0, 20},
        {kNoInstrument, 0, 20},
    };
    for (const Case& c : cases) {
        RecordValues record;
        EXPECT_FALSE(
            Parse(c.instrument, c.logFlag, Line(c.fieldCount, {{0, "5"}, {6, "5"}}), record))
            << ToInt(c.instrument) << " with " << c.fieldCount;
        // A count mismatch fails before anything is stored, so the record stays default.
        EXPECT_EQ(record, RecordValues{});
    }
    RecordValues record;
    EXPECT_FALSE(Parse(kKolva3, 0, "", record));
}

TEST(ParseRecordFields, StopsAtTheFirstBadValueKeepingEarlierOnes) {
    struct Case {
        std::string badField;
        int field;
    };
    // KOLVA-3 slot 9 (field 16) is 0..10, slot 10 (field 17) 0..100; MAB-6
    // slot 5 is within 99.9.
    const std::vector<Case> cases{{"10.01", 16}, {"-0.5", 16}, {"100.5", 17}, {"1,5", 17}};
    for (const Case& c : cases) {
        RecordValues record;
        record.values.fill(-1.0f);
        EXPECT_FALSE(
            Parse(kKolva3, 0, Line(20, {{6, "360"}, {c.field, c.badField}, {19, "7"}}), record))
            << c.badField;
        // Slot 0 comes from field 6, which comes before the bad field, so it is already stored.
        EXPECT_EQ(record.values[0], 360.0f);
        // Field 19 feeds slot 12, which keeps its -1.
        EXPECT_EQ(record.values[12], -1.0f) << "fields after the bad one are not stored";
    }
    RecordValues record;
    // The bounds 10 and 100 themselves are accepted.
    EXPECT_TRUE(Parse(kKolva3, 0, Line(20, {{16, "10"}, {17, "100"}}), record));
    // kMab6 field 9 feeds slot 5, which accepts -99.9 but not 99.91.
    EXPECT_FALSE(Parse(kMab6, 0, Line(17, {{9, "99.91"}}), record));
    EXPECT_TRUE(Parse(kMab6, 0, Line(17, {{9, "-99.9"}}), record));
    // kWid7 field 18 feeds slot 15, which rejects 100.
    EXPECT_FALSE(Parse(kWid7, 0, Line(19, {{18, "100"}}), record));
}

TEST(ParseRecordLine, ReadsADecimalCommaAsAPointWhenAsked) {
    // For kWid7, fields 6, 7 and 18 feed slots 0, 2 and 15.
    const std::string line = Line(19, {{6, "380,5"}, {7, "12,25"}, {18, "7"}});
    RecordValues record;
    EXPECT_TRUE(ParseRecordLine(kWid7, 0, line, true, record));
    EXPECT_EQ(record.values[0], 380.5f);
    EXPECT_EQ(record.values[2], 12.25f);
    EXPECT_EQ(record.values[15], 7.0f);
    RecordValues pointOnly;
    // Without the comma flag, "380,5" rejects the line.
    EXPECT_FALSE(ParseRecordLine(kWid7, 0, line, false, pointOnly));
    // Wherever the commas are, the line reads as it does with points in their place.
    const std::vector<std::string> lines{
        Line(19, {{2, "1,0"}, {6, "1"}}),
        Line(19, {{6, "1,5e2"}}),
        Line(19, {{8, "1,5,"}, {6, "2"}}),
        Line(19, {{18, ",5"}}),
        Line(20, {{6, "3,5"}}),
    };
    // The lines include ones that fail in both forms, such as a doubled separator or 20 fields for
    // kWid7, so failures must match too.
    for (const std::string& commas : lines) {
        std::string points = commas;
        std::replace(points.begin(), points.end(), ',', '.');
        RecordValues fromCommas;
        // A non-default day makes the comparison also cover what each path leaves in the header.
        fromCommas.day = 9;
        RecordValues fromPoints = fromCommas;
        EXPECT_EQ(ParseRecordLine(kWid7, 0, commas, true, fromCommas),
                  ParseRecordFields(kWid7, 0, SplitFields(points), fromPoints))
            << commas;
        EXPECT_EQ(fromCommas, fromPoints) << commas;
    }
}

TEST(ParseRecordFields, BadHeaderKeepsLaterDateFieldsButFailsOnlyLun3) {
    RecordValues record;
    record.hour = 9;
    record.minute = 8;
    // KOLVA-3: day 32 is out of range; values still parse and the record counts.
    EXPECT_TRUE(Parse(kKolva3, 0, Line(20, {{1, "5"}, {2, "32"}, {6, "360"}}), record));
    EXPECT_EQ(record.recordNo, 5);
    // The out-of-range day reads 0, while hour and minute keep 9 and 8 instead of taking the
    // line's zeros, yet the values are stored and the line counts.
    EXPECT_EQ(record.day, 0);
    EXPECT_EQ(record.hour, 9);
    EXPECT_EQ(record.minute, 8);
    EXPECT_EQ(record.values[0], 360.0f);

    RecordValues lun;
    // For kLun3 field 0 is the day and field 1 the month, so month 13 fails the line: the day is
    // stored, the month reads 0 and slot 0 never gets field 5's 100.
    EXPECT_FALSE(Parse(kLun3, 0, Line(17, {{0, "1"}, {1, "13"}, {5, "100"}}), lun));
    EXPECT_EQ(lun.day, 1);
    EXPECT_EQ(lun.month, 0);
    EXPECT_EQ(lun.values[0], 0.0f);
}

TEST(AxisRanges, FollowInstrumentSlotRangeAndProbe) {
    struct Case {
        InstrumentType instrument;
        int slot;
        int analyserRange;
        int probe;
        AxisRange expected;
    };
    // Slot 0 follows the analyser range; other slots follow the slot, and for kWid7 and kDyk2 the
    // probe; probe 40 for kWid7 and kNoInstrument both give {1000, 0}.
    const std::vector<Case> cases{
        {kKolva3, 0, 0, 0, {1000, 0}},       {kKolva3, 0, 1, 0, {2000, 0}},
        {kVoq, 0, 2, 0, {5000, 0}},          {kMab6, 0, 3, 0, {10000, 0}},
        {kWid7, 0, 4, 0, {20000, 0}},        {kDyk2, 0, 5, 0, {50000, 0}},
        {kLun3, 2, 6, 0, {2000, 0}},         {kLun3, 0, 0, 0, {65000, 0}},
        {kKolva3, 1, 0, 0, {100, -100}},     {kVoq, 12, 0, 0, {1000, -100}},
        {kKolva3, 13, 0, 0, {1000, 0}},      {kMab6, 5, 0, 0, {100, -100}},
        {kMab6, 14, 0, 0, {1000, 0}},        {kLun3, 3, 0, 0, {60, 0}},
        {kWid7, 6, 0, 9, {100, 0}},          {kWid7, 6, 0, 1, {1000, 0}},
        {kWid7, 6, 0, 10, {2000, 0}},        {kWid7, 7, 0, 11, {2000, 0}},
        {kWid7, 8, 0, 4, {1000, 0}},         {kWid7, 9, 0, 8, {100, 0}},
        {kWid7, 10, 0, 11, {100000, 0}},     {kWid7, 10, 0, 7, {1000, 0}},
        {kWid7, 11, 0, 8, {100, -100}},      {kWid7, 11, 0, 0, {1000, 0}},
        {kWid7, 6, 0, 40, {1000, 0}},        {kDyk2, 6, 0, 7, {3000, 0}},
        {kDyk2, 9, 0, 0, {50, 0}},           {kDyk2, 10, 0, 0, {250, 0}},
        {kNoInstrument, 0, 0, 0, {1000, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LookUpAxisRange(c.instrument, c.slot, c.analyserRange, c.probe), c.expected)
            << ToInt(c.instrument) << " slot " << c.slot << " probe " << c.probe;
    }
}

}  // namespace
}  // namespace harvold
