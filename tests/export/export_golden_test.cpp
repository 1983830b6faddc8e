/*
 * Golden tests for the export path. Each test copies or writes a data file into a temporary
 * directory, opens it with DataFileReader, usually prescans it, and then runs ExportPass under a
 * fixed FakeClock. The output is compared with stored golden files or expected strings. A prescan
 * that returns 0 makes Run return 0 and leaves no output file, and every Run in these tests ends
 * with the reader closed. Other tests drive ExportFileWriter directly to check its status codes.
 * Two small parsers check that the comma-separated and tab-separated outputs of one source yield
 * the same fields.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/clock.h"
#include "datafile/data_file_reader.h"
#include "export/export_file_writer.h"
#include "export/export_formatter.h"
#include "export/export_pass.h"
#include "export_test_util.h"
#include "settings/export_settings.h"

namespace harvold {
namespace {

using test::DataFile;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One table row: a fixture, the settings to export it with, the golden file to compare against,
// and the expected values of Run, Exported() and ExportTotal().
struct GoldenCase {
    const char* source;
    ExportSettings settings;
    const char* golden;
    int result;
    int exported;
    int total;
};

// Copies a fixture into `dir`, checks and exports it; returns the output path.
std::string CheckAndExport(const TempDir& dir, const std::string& fixture,
                           const ExportOptions& options, const Clock& clock, int* result,
                           DataFileReader& reader, ExportPass& pass,
                           test::ProgressRecorder* progress = nullptr) {
    // Exports a copy in the temporary directory, so the fixture under DataFile stays untouched;
    // WholeFileExports later compares the copy with the fixture.
    const std::string source = dir.File(fixture);
    std::filesystem::copy_file(DataFile(fixture), source);
    // Open and Prescan report success as 1; if the prescan fails, its Summary() is printed to
    // explain why.
    EXPECT_EQ(reader.Open(source), 1);
    EXPECT_EQ(reader.Prescan(nullptr), 1) << reader.Summary();
    // The output name is derived from the source path and the options, not chosen by the caller.
    const std::string output = OutputPathFor(source, options);
    *result = pass.Run(output, progress, options, clock);
    return output;
}

// Set HARVOLD_UPDATE_GOLDEN=1 to rewrite the golden files from the current
// output; the run then fails, so a rewrite is reviewed and never passes as a check.
TEST(ExportGoldenTest, WholeFileExports) {
    // Settings go through ExportOptions::From, so fields left out of each designated initializer
    // keep their ExportSettings defaults.
    const GoldenCase cases[] = {
        {"wid7_transfer.dat", ExportSettings{.seedYear = 0}, "wid7_ddmm_pc.tab", 1, 3, 3},
        {"wid7_transfer.dat",
         ExportSettings{.dateTimeFlags = 2,
                        .seedYear = 2,
                        .modifyFormat = 1,
                        .fieldSeparator = 1,
                        .dropFieldsGH = 0},
         "wid7_mmdd_noyear_csv.tab", 1, 3, 3},
        {"wid7_transfer.dat",
         ExportSettings{.dateTimeFlags = 9, .seedYear = 0, .modifyFormat = 1, .decSep = 0},
         "wid7_nodate_comma.tab", 1, 3, 3},
        {"dyk2_transfer.dat", ExportSettings{.dateTimeFlags = 4, .seedYear = 0}, "dyk2_default.tab",
         1, 3, 3},
        {"dyk2_transfer.dat",
         ExportSettings{.seedYear = 0, .modifyFormat = 1, .fieldSeparator = 1, .dropFieldsGH = 0},
         "dyk2_keepgh_csv.tab", 1, 3, 3},
        {"mab6_capture.dat", ExportSettings{.seedYear = 0}, "mab6_capture.tab", 1, 3, 3},
        {"kolva3_transfer.dat", ExportSettings{.dateTimeFlags = 2, .seedYear = 0},
         "kolva3_mmdd.tab", 1, 1, 1},
        {"voq_log.dat", ExportSettings{.dateTimeFlags = 4, .seedYear = 0, .modifyFormat = 1},
         "voq_dot.tab", 1, 1, 1},
        {"lun3_log.dat", ExportSettings{.seedYear = 2}, "lun3_noyear.tab", 1, 1, 1},
        // The diagnostics block becomes a table of its own; the export goes on.
        {"wid7_capture_diag.dat", ExportSettings{.seedYear = 0}, "wid7_capture_diag.tab", 1, 3, 3},
    };
    // Only the variable's presence counts; any value, even an empty one, switches the loop into
    // rewrite mode.
    const bool update = std::getenv("HARVOLD_UPDATE_GOLDEN") != nullptr;
    // A fixed clock makes any date the export takes from the clock the same on every run, so
    // golden files stay byte-stable.
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        // A fresh directory, reader and pass for each case, so one case's files or state cannot
        // leak into the next.
        TempDir dir;
        DataFileReader reader;
        ExportPass pass(reader);
        // Starts at -1 so that a Run that never stored a result cannot pass as either 0 or 1.
        int result = -1;
        const std::string output = CheckAndExport(dir, c.source, ExportOptions::From(c.settings),
                                                  clock, &result, reader, pass);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(pass.Exported(), c.exported);
        EXPECT_EQ(pass.ExportTotal(), c.total);
        const std::string golden = DataFile(std::string("golden/") + c.golden);
        if (update) {
            WriteFile(golden, ReadFile(output));
            // ADD_FAILURE is non-fatal, so the loop continues and every golden file is rewritten
            // in a single run.
            ADD_FAILURE() << "rewrote " << golden
                          << "; review the change, then run again without HARVOLD_UPDATE_GOLDEN";
        } else {
            EXPECT_EQ(ReadFile(output), ReadFile(golden));
        }
        // The export must leave its source byte for byte as it was copied.
        EXPECT_EQ(ReadFile(dir.File(c.source)), ReadFile(DataFile(c.source)));
    }
}

// Default settings take the year from the source file's time, not from the clock; the copy was
// just made, so that year is the current one.
TEST(ExportGoldenTest, YearFromTheFileTime) {
    TempDir dir;
    DataFileReader reader;
    ExportPass pass(reader);
    int result = -1;
    // The clock says 1990; the file was made just now.
    const FakeClock clock(LocalDateTime{1990, 1, 1, 0, 0, 0, 0});
    const std::string output =
        CheckAndExport(dir, "wid7_transfer.dat", ExportOptions::From(ExportSettings{}), clock,
                       &result, reader, pass);
    ASSERT_EQ(result, 1);
    // The expected years come from the local wall clock. For example, when now falls in 2024, the
    // test expects 30/11/2024 and, for the January record that follows, 02/01/2025.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string year = std::to_string(local.tm_year + 1900);
    const std::string next = std::to_string(local.tm_year + 1901);
    const std::string text = ReadFile(output);
    EXPECT_NE(text.find("30/11/" + year + " 09:05:00"), std::string::npos) << text;
    EXPECT_NE(text.find("02/01/" + next + " 08:00:00"), std::string::npos) << text;
}

// With 21 records, progress is reported at every tenth line and then once with the final count.
TEST(ExportGoldenTest, ProgressTextsAddUp) {
    TempDir dir;
    // Records end in CR LF, like the fixtures; the trailer states the record count.
    std::string content = ";Logged WID-7 Data\r\n" + test::kWid7Columns + "\r\n";
    for (int i = 0; i < 21; ++i) {
        content += test::kWid7Record + "\r\n";
    }
    content += ";Logging Stopped after 21 record(s)\r\n";
    const std::string source = dir.File("log.dat");
    WriteFile(source, content);
    DataFileReader reader;
    ExportPass pass(reader);
    ASSERT_EQ(reader.Open(source), 1);
    ASSERT_EQ(reader.Prescan(nullptr), 1);
    test::ProgressRecorder progress;
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    EXPECT_EQ(pass.Run(dir.File("log.tab"), &progress, ExportOptions(), clock), 1);
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"Exporting Line 10", "Exporting Line 20",
                                                        "Exported 21 of 21"}));
    // Run closes the reader once it finishes.
    EXPECT_FALSE(reader.IsOpen());
}

// One source-name and output-path combination that Run must refuse.
struct RefusalCase {
    const char* name;
    const char* sourceName;
    // Output relative to the temp dir; empty: OutputPathFor(source).
    const char* output;
};

TEST(ExportGoldenTest, RefusedOutputsWriteNothingAndKeepTheSource) {
    const RefusalCase cases[] = {
        {"upper-case extension", "DATA.DAT", ""},
        {"no extension", "data", ""},
        {".dat inside the name", "data.dat.bak", ""},
        {"output is the source", "data.dat", "data.dat"},
        {"output is a link to the source", "data.dat", "link.tab"},
        {"output directory missing", "data.dat", "missing/data.tab"},
    };
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = dir.File(c.sourceName);
        const std::string original = ReadFile(DataFile("wid7_transfer.dat"));
        WriteFile(source, original);
        // The link is made in every case but is used only as the output of the link case, where it
        // resolves to the source itself.
        ASSERT_EQ(::symlink(source.c_str(), dir.File("link.tab").c_str()), 0);
        DataFileReader reader;
        ExportPass pass(reader);
        ASSERT_EQ(reader.Open(source), 1);
        ASSERT_EQ(reader.Prescan(nullptr), 1);
        // An empty output entry means the path OutputPathFor derives from the source name.
        const std::string output = std::string(c.output).empty()
                                       ? OutputPathFor(source, ExportOptions())
                                       : dir.File(c.output);
        // Each refusal returns 0 with kWriterCannotOpen, and the source file keeps its bytes.
        EXPECT_EQ(pass.Run(output, nullptr, ExportOptions(), clock), 0);
        EXPECT_EQ(pass.WriterStatus(), kWriterCannotOpen);
        EXPECT_EQ(ReadFile(source), original);
        EXPECT_FALSE(reader.IsOpen());
    }
}

// The writer refuses to open a path the reader holds open. Once the reader closes, Open succeeds
// and truncates the file to empty.
TEST(ExportGoldenTest, WriterCannotTruncateAFileBeingRead) {
    TempDir dir;
    const std::string path = dir.File("held.dat");
    WriteFile(path, ";WID-7 Data\r\n");
    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), 1);
    ExportFileWriter writer;
    EXPECT_FALSE(writer.Open(path));
    EXPECT_EQ(writer.Status(), kWriterCannotOpen);
    EXPECT_EQ(ReadFile(path), ";WID-7 Data\r\n");
    reader.Close();
    EXPECT_TRUE(writer.Open(path));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadFile(path), "");
}

// Walks the writer through its statuses in order: not open, cannot open (with errno kept), line
// refused, and then a successful write.
TEST(ExportGoldenTest, WriterStatuses) {
    TempDir dir;
    ExportRecordFormatter formatter;
    ExportFileWriter writer;
    // A write before any Open fails with kWriterNotOpen and creates nothing.
    EXPECT_FALSE(writer.WriteLine(FileLineKind::Record, formatter, ExportOptions()));
    EXPECT_EQ(writer.Status(), kWriterNotOpen);
    EXPECT_FALSE(writer.WriteBlankLine());
    EXPECT_FALSE(writer.Open(dir.File("missing/out.tab")));
    EXPECT_EQ(writer.Status(), kWriterCannotOpen);
    // ErrorNumber keeps the errno of the failed open; a missing directory gives ENOENT.
    EXPECT_EQ(writer.ErrorNumber(), ENOENT);

    ASSERT_TRUE(writer.Open(dir.File("out.tab")));
    formatter.Split("1\t2", kWid7, kBlockNone);  // two fields of nineteen
    // A line whose field count does not match kWid7 is refused, and RefusedKind records which kind
    // of line it was.
    EXPECT_FALSE(writer.WriteLine(FileLineKind::Record, formatter, ExportOptions()));
    EXPECT_EQ(writer.Status(), kWriterLineRefused);
    EXPECT_EQ(writer.RefusedKind(), FileLineKind::Record);
    // A record that fits but is not formatted (probe 12) becomes an empty line.
    formatter.Split(test::kWid7Record.substr(0, test::kWid7Record.size() - 1) + "12", kWid7,
                    kBlockNone);
    EXPECT_TRUE(writer.WriteLine(FileLineKind::Record, formatter, ExportOptions()));
    EXPECT_EQ(writer.Status(), kWriterOk);
    EXPECT_TRUE(writer.WriteBlankLine());
    EXPECT_TRUE(writer.Close());
    // Two CR LF pairs: one from the empty record line and one from WriteBlankLine.
    EXPECT_EQ(ReadFile(dir.File("out.tab")), "\r\n\r\n");
}

TEST(ExportGoldenTest, ExportNeedsASuccessfulCheck) {
    TempDir dir;
    const std::string source = dir.File("bad.dat");
    // A KOLVA-3 header followed by a two-field record fails the prescan, which returns 0.
    WriteFile(source, ";Logged KOLVA-3 Data\r\n1\t2\r\n");
    DataFileReader reader;
    ExportPass pass(reader);
    ASSERT_EQ(reader.Open(source), 1);
    EXPECT_EQ(reader.Prescan(nullptr), 0);
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    EXPECT_EQ(pass.Run(dir.File("bad.tab"), nullptr, ExportOptions(), clock), 0);
    // A refused export must not even create the output file.
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.tab")));
}

}  // namespace
}  // namespace harvold

namespace harvold {
namespace {

// Reads RFC 4180 text: fields split at commas, a quoted field may hold
// commas and doubled quotes; records end at CR LF.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    // A small state machine over the text. Text after the last CR LF is never added to the result.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote becomes one literal quote; for example, "a""b" reads
            // as a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Text that ends inside quotes fails the test but still returns the completed rows.
    EXPECT_FALSE(quoted) << "an open quote at the end";
    return rows;
}

// Splits each CR LF-terminated line at tabs; for example, "a\tb\r\n\r\n" gives {{"a","b"},{""}}.
// An empty line yields one empty field, the same as ParseCsv gives for it.
std::vector<std::vector<std::string>> SplitTabs(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    size_t from = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", from)) {
        std::vector<std::string> row;
        const std::string line = text.substr(from, end - from);
        size_t start = 0;
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            row.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        row.push_back(line.substr(start));
        rows.push_back(std::move(row));
        from = end + 2;
    }
    return rows;
}

// What a spreadsheet or an analysis tool reads from the .csv is what the
// .tab holds, field for field, the ISO date included.
TEST(ExportGoldenTest, CsvReadsBackAsTheTabFields) {
    TempDir dir;
    const std::string source = dir.File("run.dat");
    // The fixture, with a record whose last field holds a quote and a comma
    // before its trailer.
    std::string content = ReadFile(DataFile("mab6_capture.dat"));
    const size_t trailer = content.find(";Logging Stopped");
    ASSERT_NE(trailer, std::string::npos);
    // The inserted last field holds a quote and a comma, so the CSV output has to quote it.
    content.insert(trailer, "3\t42\t0003\t17\t03\t12\t02\t0403\t1003\tsay \"hi\", 2\r\n");
    WriteFile(source, content);
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    // Index 0 holds the comma output and index 1 the tab output; only the separator differs
    // between the two runs.
    std::string texts[2];
    const char separators[2] = {',', '\t'};
    for (int i = 0; i < 2; ++i) {
        ExportOptions options;
        options.dateTimeFlags = kDateTimeIso;
        options.seedYear = kSeedYearPc;
        options.modifyFormat = 1;
        options.fieldSepChar = separators[i];
        options.decimalChar = '.';
        DataFileReader reader;
        ASSERT_EQ(reader.Open(source), 1);
        ExportPass pass(reader);
        const std::string output = dir.File(i == 0 ? "run.csv" : "run.tab");
        // This test runs the pass without a prescan; Failure(output) explains a failed Run.
        ASSERT_EQ(pass.Run(output, nullptr, options, clock), 1) << pass.Failure(output);
        texts[i] = ReadFile(output);
    }
    const auto csv = ParseCsv(texts[0]);
    const auto tab = SplitTabs(texts[1]);
    ASSERT_GT(tab.size(), 3u);
    // The two outputs must agree field for field, which also means the tab output holds the same
    // dot in place of the comma.
    EXPECT_EQ(csv, tab);
    EXPECT_EQ(tab[0][0], "Date");
    // The first data row's date is written in ISO form, as the settings ask.
    EXPECT_EQ(tab[1][0], "2006-03-17 12:00:00");
    EXPECT_EQ(csv[csv.size() - 1].back(), "say \"hi\". 2");  // comma fields take dot decimals
}

}  // namespace
}  // namespace harvold
