/*
 * Tests ExportRecordFormatter, ExportOptions::From and OutputPathFor. Split, SplitColumns and
 * SplitAt break a tab-separated line into fields and pick a layout from the instrument and the
 * block state. Format or FormatInto then writes the date, the kept fields and the separators as
 * ExportOptions says. A formatter keeps its year seed and the last month it saw from one line to
 * the next, so the order of lines changes the year it writes. The two randomized tests at the end
 * check the formatter's output against a field-by-field reference, and SplitAt against Split.
 */
#include "export/export_formatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/line_classifier.h"
#include "export_test_util.h"
#include "settings/export_settings.h"

namespace harvold {
namespace {

// The defaults leave the format unchanged: tab fields, dot decimals and no dropped fields.
ExportOptions Options(int dateTime, int seedYear, int modify = 0, char fieldSep = '\t',
                      char decimal = '.', int drop = 0) {
    ExportOptions options;
    options.dateTimeFlags = dateTime;
    options.seedYear = seedYear;
    options.modifyFormat = modify;
    options.fieldSepChar = fieldSep;
    options.decimalChar = decimal;
    options.dropFlags = drop;
    return options;
}

// A record line of the instrument, or a column line of `columnsOf` in its
// file where that is a model.
std::string FormatRecord(const std::string& line, InstrumentType instrument,
                         const ExportOptions& options, InstrumentType columnsOf = kNoInstrument) {
    // Each call uses a new formatter seeded with one year, so no month rollover carries over
    // between cases.
    ExportRecordFormatter formatter;
    formatter.SetYearSeed(2006);
    const bool columns = columnsOf != kNoInstrument;
    if (columns) {
        formatter.SplitColumns(line, instrument, kBlockNone, columnsOf);
    } else {
        formatter.Split(line, instrument, kBlockNone);
    }
    // Earlier text in the buffer is left alone, separators included.
    const std::string earlier = "1.5,\t";
    std::string out = earlier;
    formatter.Format(columns ? FileLineKind::Columns : FileLineKind::Record, options, out);
    EXPECT_EQ(out.substr(0, earlier.size()), earlier);
    return out.substr(earlier.size());
}

struct RecordCase {
    const char* name;
    std::string line;
    InstrumentType instrument;
    ExportOptions options;
    std::string expected;
};

// dateTime 1 and 4 both write day/month, 2 writes month/day and 16 writes ISO, and adding 8 writes
// no date. seedYear 2 leaves the year out, and drop 2 removes fields 15 and 16 for kWid7 and kDyk2
// only. Fields 2 to 5 of a kWid7 line become the date: "24\t12\t14\t30" is written as "24/12
// 14:30:00". Fields 0 and 1 come first.
TEST(ExportFormatterTest, RecordLayouts) {
    const std::string rest = "0412\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000\t0.000";
    const std::string wid7 = test::kWid7Record;
    const std::string sixToEighteen = rest + "\t0.500\t0.600\t1013\t3";
    const std::string withoutGH = rest + "\t1013\t3";
    const std::string kolva =
        "1\t7\t15\t08\t13\t45\t0360\t-012\t1250\t1010\t+02.5\t28.4\t11.35\t200\t3.25\t0.150\t0\t"
        "27.9\t12.5\t0250";
    // This line has 19 fields. With drop 2 the kVoq layout still keeps fields 15 and 16, and a
    // 20th field is written too.
    const std::string voq19 = "3\t12\t01\t09\t07\t30\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13";
    // kLun3 lines start with the date and have five date fields, seconds included, so "28 02 23 59
    // 58" gives 28/02 23:59:58.
    const std::string lun3 = "28\t02\t23\t59\t58\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12";
    // kMab6 keeps fields 0 to 2 before the date and takes the date from fields 3 to 6. Probe type
    // 12 on a kWid7 line, or an unset instrument, writes nothing, while kDyk2 accepts probe 7.
    // With modify 1, a line whose field already holds a comma keeps both that comma and the 3.0 in
    // another field. CSV doubles inner quotes and wraps the field in quotes.
    const RecordCase cases[] = {
        {"ddmm", wid7, kWid7, Options(1, 0), "24/12/2006 14:30:00\t1\t5\t" + sixToEighteen},
        {"default", wid7, kWid7, Options(4, 0), "24/12/2006 14:30:00\t1\t5\t" + sixToEighteen},
        {"mmdd", wid7, kWid7, Options(2, 0), "12/24/2006 14:30:00\t1\t5\t" + sixToEighteen},
        {"no year", wid7, kWid7, Options(1, 2), "24/12 14:30:00\t1\t5\t" + sixToEighteen},
        {"not exported", wid7, kWid7, Options(9, 0), "1\t5\t" + sixToEighteen},
        {"drop G and H", wid7, kWid7, Options(1, 2, 0, '\t', '.', 2),
         "24/12 14:30:00\t1\t5\t" + withoutGH},
        {"dyk2 drops G and H", wid7, kDyk2, Options(1, 2, 0, '\t', '.', 2),
         "24/12 14:30:00\t1\t5\t" + withoutGH},
        {"voq keeps fields 15 and 16", voq19, kVoq, Options(1, 2, 0, '\t', '.', 2),
         "01/09 07:30:00\t3\t12\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13"},
        {"voq with atmp", voq19 + "\t14", kVoq, Options(1, 2),
         "01/09 07:30:00\t3\t12\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14"},
        {"kolva3", kolva, kKolva3, Options(2, 0),
         "08/15/2006 13:45:00\t1\t7\t0360\t-012\t1250\t1010\t+02.5\t28.4\t11.35\t200\t3.25\t0."
         "150\t0\t27.9\t12.5\t0250"},
        {"lun3 seconds", lun3, kLun3, Options(1, 2),
         "28/02 23:59:58\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12"},
        {"mab6 short line", "1\t42\t7\t17\t03\t12\t00\t0401", kMab6, Options(1, 2),
         "17/03 12:00:00\t1\t42\t7\t0401"},
        {"empty trailing fields vanish", "1\t5\t24\t12\t14\t30\t0412" + std::string(12, '\t'),
         kWid7, Options(1, 2), "24/12 14:30:00\t1\t5\t0412"},
        {"wid7 probe out of range", "1\t5\t24\t12\t14\t30\t" + rest + "\t0.5\t0.6\t1013\t12", kWid7,
         Options(1, 2), ""},
        {"dyk2 probe 7", "1\t5\t24\t12\t14\t30\t" + rest + "\t0.5\t0.6\t1013\t7", kDyk2,
         Options(1, 2), "24/12 14:30:00\t1\t5\t" + rest + "\t0.5\t0.6\t1013\t7"},
        {"csv dot", "1\t5\t9\t24\t12\t14\t30\t12.5\t3", kMab6, Options(1, 2, 1, ',', '.'),
         "24/12 14:30:00,1,5,9,12.5,3"},
        {"tab comma", "1\t5\t9\t24\t12\t14\t30\t12.5\t3", kMab6, Options(1, 2, 1, '\t', ','),
         "24/12 14:30:00\t1\t5\t9\t12,5\t3"},
        {"commas kept with comma decimals", "1\t5\t9\t24\t12\t14\t30\t12,5\t3.0", kMab6,
         Options(1, 2, 1, '\t', ','), "24/12 14:30:00\t1\t5\t9\t12,5\t3.0"},
        {"commas become dots", "1\t5\t9\t24\t12\t14\t30\t12,5\t3", kMab6,
         Options(1, 2, 1, '\t', '.'), "24/12 14:30:00\t1\t5\t9\t12.5\t3"},
        {"separators only when changing the format", "1\t5\t9\t24\t12\t14\t30\t12.5", kMab6,
         Options(1, 2, 0, ',', ','), "24/12 14:30:00\t1\t5\t9\t12.5"},
        {"unknown instrument", wid7, kNotSet, Options(1, 0), ""},
        {"iso", wid7, kWid7, Options(16, 0), "2006-12-24 14:30:00\t1\t5\t" + sixToEighteen},
        {"iso pads one digit", "1\t5\t4\t2\t9\t5\t" + sixToEighteen, kWid7, Options(16, 0),
         "2006-02-04 09:05:00\t1\t5\t" + sixToEighteen},
        {"iso with seconds", lun3, kLun3, Options(16, 0),
         "2006-02-28 23:59:58\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12"},
        {"iso not exported", wid7, kWid7, Options(16 | 8, 0), "1\t5\t" + sixToEighteen},
        {"csv quotes a field holding a quote", "1\t5\t9\t24\t12\t14\t30\tsay \"hi\"\t3", kMab6,
         Options(1, 2, 1, ',', '.'), "24/12 14:30:00,1,5,9,\"say \"\"hi\"\"\",3"},
    };
    for (const RecordCase& c : cases) {
        EXPECT_EQ(FormatRecord(c.line, c.instrument, c.options), c.expected) << c.name;
    }
}

TEST(ExportFormatterTest, ColumnHeaderLines) {
    // substr(1) drops the leading ';' that the file's column line carries.
    const std::string columns = test::kWid7Columns.substr(1);
    const std::string names =
        "Plot\tRecNo\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput C\tInput D\tInput "
        "E\tInput F\tATMP\tProbe Type";
    EXPECT_EQ(FormatRecord(columns, kWid7, Options(1, 0, 0, '\t', '.', 2), kWid7),
              "Date\t" + names);
    // 10 is 2|8, so the header gets no Date column.
    EXPECT_EQ(FormatRecord(columns, kWid7, Options(10, 0, 0, '\t', '.', 2), kWid7), names);
    // A layout formats only its own model's column lines.
    EXPECT_EQ(FormatRecord(columns, kWid7, Options(1, 0), kDyk2), "");
    // The header gets a date column exactly when the records get a date.
    EXPECT_EQ(FormatRecord(columns, kWid7, Options(0, 2, 0, '\t', '.', 2), kWid7),
              "Date\t" + names);
    EXPECT_EQ(FormatRecord(test::kWid7Record, kWid7, Options(0, 2)).substr(0, 15),
              "24/12 14:30:00\t");
    // A '.' in a column name follows the decimal separator.
    EXPECT_EQ(FormatRecord("Ch.\tID\tRecNo\tDay\tMonth\tHour\tMin\tCO2", kMab6,
                           Options(4, 0, 1, '\t', ','), kMab6),
              "Date\tCh,\tID\tRecNo\tCO2");
}

// Split returns the number of fields. State() and Layout() then show whether that count fits the
// instrument's layout, given the block state. A kDyk2 line inside a fenced block takes layout 2,
// the same as kWid7, and needs its 19 fields. An unset instrument resets the formatter and gives
// layout -100.
TEST(ExportFormatterTest, FieldCountsPerInstrument) {
    struct CountCase {
        InstrumentType instrument;
        int blockState;
        int fields;
        int state;
        int layout;
    };
    const CountCase cases[] = {
        {kKolva3, kBlockNone, 20, kFormatterOk, 0},
        {kKolva3, kBlockNone, 19, 1007, 0},
        {kMab6, kBlockNone, 11, kFormatterOk, 1},
        {kMab6, kBlockNone, 40, kFormatterOk, 1},
        {kWid7, kBlockNone, 19, kFormatterOk, 2},
        {kWid7, kBlockDiagnostics, 11, 1007, 2},
        {kVoq, kBlockNone, 19, kFormatterOk, 3},
        {kVoq, kBlockNone, 20, kFormatterOk, 3},
        {kVoq, kBlockNone, 21, 1007, 3},
        {kLun3, kBlockNone, 17, kFormatterOk, 4},
        {kDyk2, kBlockNone, 19, kFormatterOk, 5},
        {kDyk2, kBlockFenced, 19, kFormatterOk, 2},
        {kDyk2, kBlockFenced, 18, 1007, 2},
        {kNotSet, kBlockNone, 19, kFormatterReset, -100},
    };
    for (const CountCase& c : cases) {
        // Builds a line of exactly c.fields fields: "0", then "\t1" up to "\t<fields-1>".
        std::string line = "0";
        for (int i = 1; i < c.fields; ++i) {
            line += "\t" + std::to_string(i);
        }
        ExportRecordFormatter formatter;
        EXPECT_EQ(formatter.Split(line, c.instrument, c.blockState), c.fields);
        EXPECT_EQ(formatter.State(), c.state) << ToInt(c.instrument) << " " << c.fields;
        EXPECT_EQ(formatter.Layout(), c.layout) << ToInt(c.instrument) << " " << c.fields;
    }
    ExportRecordFormatter formatter;
    // An empty line has 0 fields, while "a\t\tb\t" has 4, so empty fields count, the trailing one
    // included.
    EXPECT_EQ(formatter.Split("", kMab6, kBlockNone), 0);
    EXPECT_EQ(formatter.Split("a\t\tb\t", kMab6, kBlockNone), 4);
}

// Trace with the seed year Y: months 11, 12 and 12 stay in Y, and 01 goes back, so it writes Y+1.
// "xx" and "13" are written as they stand and leave both the year and the remembered month alone,
// so the following 02 is compared with 01 and does not roll. The final 01 goes back from 02 and
// gives Y+2.
TEST(ExportFormatterTest, YearRollsOverWhenTheMonthGoesBack) {
    ExportRecordFormatter formatter;
    formatter.SetYearSeed(2006);
    const ExportOptions options = Options(1, 0);
    std::string out;
    const char* months[] = {"11", "12", "12", "01", "xx", "13", "02", "01"};
    const char* years[] = {"2006", "2006", "2006", "2007", "2007", "2007", "2007", "2008"};
    for (size_t i = 0; i < std::size(months); ++i) {
        formatter.Split(std::string("1\t5\t9\t01\t") + months[i] + "\t00\t00\t1", kMab6,
                        kBlockNone);
        out.clear();
        formatter.Format(FileLineKind::Record, options, out);
        EXPECT_EQ(out.substr(0, out.find(' ')), std::string("01/") + months[i] + "/" + years[i])
            << i;
    }
    // A new seed replaces the year that the next date uses.
    formatter.SetYearSeed(1999);
    formatter.Split("1\t5\t9\t01\t03\t00\t00\t1", kMab6, kBlockNone);
    out.clear();
    formatter.Format(FileLineKind::Record, options, out);
    EXPECT_EQ(out.substr(0, 10), "01/03/1999");
}

TEST(ExportFormatterTest, OptionsFromSettings) {
    struct OptionsCase {
        int fieldSeparator, decSep, modify, drop;
        char fieldChar, decimalChar;
        int expectedModify, expectedDrop;
    };
    // Each row maps to the expected options. fieldSeparator 0/1 gives tab/comma, decSep 1/0 gives
    // dot/comma, and drop 1 gives dropFlags 2. The chars are still set while modify is 0. A comma
    // for both separators, fieldSeparator 2 or decSep -1 falls back to tab and dot with modify 0
    // and no drop.
    const OptionsCase cases[] = {
        {0, 1, 1, 1, '\t', '.', 1, 2}, {1, 1, 1, 0, ',', '.', 1, 0},
        {0, 0, 0, 1, '\t', ',', 0, 2}, {1, 0, 1, 1, '\t', '.', 0, 0},
        {2, 1, 1, 1, '\t', '.', 0, 0}, {0, -1, 1, 1, '\t', '.', 0, 0},
    };
    for (const OptionsCase& c : cases) {
        ExportSettings settings;
        settings.dateTimeFlags = 10;
        settings.seedYear = 2;
        settings.fieldSeparator = c.fieldSeparator;
        settings.decSep = c.decSep;
        settings.modifyFormat = c.modify;
        settings.dropFieldsGH = c.drop;
        const ExportOptions options = ExportOptions::From(settings);
        EXPECT_EQ(options.dateTimeFlags, 10);
        EXPECT_EQ(options.seedYear, 2);
        EXPECT_EQ(options.fieldSepChar, c.fieldChar);
        EXPECT_EQ(options.decimalChar, c.decimalChar);
        EXPECT_EQ(options.modifyFormat, c.expectedModify);
        EXPECT_EQ(options.dropFlags, c.expectedDrop);
    }
}

// The result depends on the source's last path element. A lowercase ".dat" ending becomes ".csv"
// only when the format is on and the fields are commas, and ".tab" otherwise. "RUN.DAT" and "run"
// come back unchanged. "run.dat.bak", and a bare "run" in a ".dat" directory, give an empty
// string.
TEST(ExportFormatterTest, OutputPathFor) {
    ExportOptions tab;
    ExportOptions comma;
    comma.modifyFormat = 1;
    comma.fieldSepChar = ',';
    // A comma chosen while "Change File Format" is off still writes tabs.
    ExportOptions commaUnused = comma;
    commaUnused.modifyFormat = 0;
    struct Case {
        const char* source;
        // A reference is enough because cases lives no longer than tab, comma and commaUnused.
        const ExportOptions& options;
        const char* output;
    };
    const Case cases[] = {
        {"/data/run.dat", tab, "/data/run.tab"},
        {"/data/run.dat", comma, "/data/run.csv"},
        {"/data/run.dat", commaUnused, "/data/run.tab"},
        {"/data.dat/run.dat", tab, "/data.dat/run.tab"},
        {"/data.dat/run.dat", comma, "/data.dat/run.csv"},
        {"/data/RUN.DAT", comma, "/data/RUN.DAT"},
        {"/data/run", tab, "/data/run"},
        {"/data/run.dat.bak", comma, ""},
        {"/data.dat/run", tab, ""},
        {".dat", tab, ".tab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputPathFor(c.source, c.options), c.output) << c.source;
    }
}

}  // namespace
}  // namespace harvold

namespace harvold {
namespace {

// Random records of every field count around each layout's, with fields
// empty, short, longer than the formatter's fixed-size field copy, and
// holding the separators "Change File Format" rewrites.
std::vector<std::vector<std::string>> RandomRecords(std::mt19937& random) {
    // The pieces cover an empty field, a comma decimal, a quote, a leading space, a minus sign and
    // a field long enough to overflow the fixed copy.
    const std::vector<std::string> pieces = {"",
                                             "7",
                                             "12",
                                             "0.123",
                                             "1013",
                                             "1,5",
                                             "\"q\"",
                                             " 3",
                                             "-4",
                                             "0.500",
                                             "a field of more than sixteen bytes"};
    std::vector<std::vector<std::string>> records;
    // Field counts 1 to 23 with 12 draws each give 276 records.
    for (size_t count = 1; count <= 23; ++count) {
        for (int copy = 0; copy < 12; ++copy) {
            std::vector<std::string> fields;
            for (size_t i = 0; i < count; ++i) {
                fields.push_back(pieces[random() % pieces.size()]);
            }
            // Only even copies get a chosen field 18, so both probe values that format and
            // arbitrary pieces there reach the formatter.
            if (count > 18 && copy % 2 == 0) {
                fields[18] = std::to_string(random() % 12);  // a probe type that formats
            }
            records.push_back(fields);
        }
    }
    return records;
}

// Joins the fields with tabs between them and none at the end, so empty fields leave adjacent
// tabs.
std::string Joined(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        line += (i == 0 ? "" : "\t") + fields[i];
    }
    return line;
}

// The fields after the date as the formatter wrote them one by one before it
// copied runs of fields whole: the leading fields each with a tab, then the
// trailing ones each with a tab (G and H left out when dropped), then the
// tabs at the end taken off.
struct ReferenceLayout {
    // leading counts the fields written before the trailing run; first and last bound that run by
    // field index.
    InstrumentType instrument;
    int leading;
    int first;
    int last;  // -1: up to the line's last field
    bool dropsGH;
};

// Fields past the line's end are written as empty. Worked case for kWid7 with only "1" and "5":
// the leading part gives "1\t5\t", fields 6 to 18 add 13 tabs, and trimming back to the end of the
// leading part leaves "1\t5\t".
std::string ReferenceFields(const std::vector<std::string>& fields, const ReferenceLayout& layout,
                            bool dropGH) {
    const auto field = [&](int i) {
        return i < static_cast<int>(fields.size()) ? fields[static_cast<size_t>(i)] : "";
    };
    std::string out;
    for (int i = 0; i < layout.leading; ++i) {
        out += field(i) + "\t";
    }
    const size_t trailing = out.size();
    const int last = layout.last < 0 ? static_cast<int>(fields.size()) - 1 : layout.last;
    for (int i = layout.first; i <= last; ++i) {
        if (!(dropGH && layout.dropsGH && (i == 15 || i == 16))) {
            out += field(i) + "\t";
        }
    }
    // The trim stops at the end of the leading part, so that part keeps its own tabs.
    while (out.size() > trailing && out.back() == '\t') {
        out.pop_back();
    }
    return out;
}

TEST(ExportFormatterTest, FieldRunsWriteWhatFieldByFieldWrote) {
    const ReferenceLayout layouts[] = {
        {kKolva3, 2, 6, 19, false}, {kMab6, 3, 7, 16, false}, {kWid7, 2, 6, 18, true},
        {kVoq, 2, 6, -1, false},    {kLun3, 0, 5, 16, false}, {kDyk2, 2, 6, 18, true},
    };
    std::mt19937 random(7);
    const std::vector<std::vector<std::string>> records = RandomRecords(random);
    int compared = 0;
    for (const ReferenceLayout& layout : layouts) {
        for (const int drop : {0, kDropFieldsGH}) {
            // No date and no year, so the output holds only the fields the reference builds.
            const ExportOptions options =
                Options(kDateTimeNotExported, kSeedYearNone, 0, '\t', '.', drop);
            for (const std::vector<std::string>& fields : records) {
                const std::string line = Joined(fields);
                ExportRecordFormatter formatter;
                formatter.Split(line, layout.instrument, kBlockNone);
                std::string out;
                // Only lines that Format accepts are compared; rejected field counts and probe
                // types are skipped.
                if (formatter.Format(FileLineKind::Record, options, out)) {
                    ASSERT_EQ(out, ReferenceFields(fields, layout, drop != 0))
                        << ToInt(layout.instrument) << " '" << line << "'";
                    ++compared;
                }
            }
        }
    }
    // 6 layouts times 2 drop settings times 276 records give 3312 lines at most, so more than 2000
    // comparisons requires most of them to be accepted.
    EXPECT_GT(compared, 2000);
}

// The export splits a record at the tabs its reader found, on the reader's
// own buffer where it can: every option must write the same bytes as a split
// of a copy of the line.
TEST(ExportFormatterTest, SplitAtKnownTabsWritesWhatSplitWrites) {
    std::mt19937 random(11);
    std::vector<std::vector<std::string>> records = RandomRecords(random);
    for (std::vector<std::string>& fields : records) {
        // Real dates, so that the year count moves.
        if (fields.size() > 6) {
            // Days 1 to 28 and months 1 to 12 in random order make the month go back often, so the
            // year count moves from record to record.
            fields[2] = std::to_string(1 + random() % 28);
            fields[3] = std::to_string(1 + random() % 12);
        }
    }
    for (const InstrumentType instrument : {kKolva3, kMab6, kWid7, kVoq, kLun3, kDyk2}) {
        for (const int dateTime :
             {kDateTimeDdmm, kDateTimeMmdd, kDateTimeNotExported, kDateTimeIso}) {
            for (const int seedYear : {kSeedYearPc, kSeedYearNone}) {
                for (const int variant : {0, 1, 2, 3}) {
                    const ExportOptions options =
                        Options(dateTime, seedYear, variant == 0 ? 0 : 1, variant == 3 ? ',' : '\t',
                                variant == 2 ? ',' : '.', variant % 2 == 0 ? kDropFieldsGH : 0);
                    // The three formatters see the same lines in the same order, so their
                    // remembered years stay equal only if every split leads to the same month
                    // tracking.
                    ExportRecordFormatter copied;
                    ExportRecordFormatter inPlace;
                    ExportRecordFormatter unpadded;
                    for (ExportRecordFormatter* formatter : {&copied, &inPlace, &unpadded}) {
                        formatter->SetYearSeed(2006);
                    }
                    for (const std::vector<std::string>& fields : records) {
                        const std::string line = Joined(fields);
                        // The tab offsets are collected the way a reader would pass them to
                        // SplitAt.
                        std::vector<std::uint32_t> tabs;
                        for (size_t i = 0; i < line.size(); ++i) {
                            if (line[i] == '\t') {
                                tabs.push_back(static_cast<std::uint32_t>(i));
                            }
                        }
                        // Bytes after the line that must not show in the output.
                        const std::string buffer =
                            line + std::string(ExportRecordFormatter::kFieldPadding, '#');
                        const std::string_view held(buffer.data(), line.size());
                        // kBlockFenced is used for every instrument, so kDyk2 lines here take the
                        // kWid7 layout.
                        const int count = copied.Split(line, instrument, kBlockFenced);
                        ASSERT_EQ(inPlace.SplitAt(held, tabs, ExportRecordFormatter::kFieldPadding,
                                                  instrument, kBlockFenced),
                                  count);
                        // With padding 0, SplitAt must work with no spare bytes after the line's
                        // end.
                        ASSERT_EQ(unpadded.SplitAt(line, tabs, 0, instrument, kBlockFenced), count);
                        EXPECT_EQ(inPlace.State(), copied.State());
                        std::string expected;
                        const bool formatted =
                            copied.Format(FileLineKind::Record, options, expected);
                        for (ExportRecordFormatter* formatter : {&inPlace, &unpadded}) {
                            std::string out;
                            ASSERT_EQ(formatter->Format(FileLineKind::Record, options, out),
                                      formatted);
                            ASSERT_EQ(out, expected) << "'" << line << "'";
                        }
                        // FormatInto is checked only when the format is unchanged. It writes into
                        // FormattedRoom() bytes and returns the end of what it wrote, and those
                        // bytes must equal Format's output.
                        if (options.modifyFormat == 0 && formatted) {
                            // The writer's way: into room of its own.
                            std::string room(inPlace.FormattedRoom(), '\0');
                            const char* end =
                                inPlace.FormatInto(FileLineKind::Record, options, room.data());
                            ASSERT_NE(end, nullptr);
                            EXPECT_EQ(std::string_view(room.data(),
                                                       static_cast<size_t>(end - room.data())),
                                      expected);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace harvold
