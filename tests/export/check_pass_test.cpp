// The checking pass refuses what the export pass would refuse: a file that
// checks is a file that exports whole. A full disk or a crash leaves torn
// lines and NUL bytes; each must be named with its line and its cause.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>

#include "common/clock.h"
#include "datafile/data_file_reader.h"
#include "export/export_formatter.h"
#include "export/export_pass.h"
#include "export_test_util.h"
#include "support/checked_file.h"

namespace harvold {
namespace {

using test::Lines;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Each `content` goes through `test::CheckedFile`; the loop reads its `opened`, `prescan` and
// `reader` fields.
struct TornCase {
    const char* name;
    std::string content;
    int prescan;        // 1 when the pass reached the end of the file
    int status;         // kReaderOk when the file is clean
    int line;           // the line that stopped the pass
    const char* cause;  // the sentence that ends the summary
};

TEST(CheckPassTest, TornAndNulLinesAreRefusedWithTheirCause) {
    const std::string& wid7 = test::kWid7Record;
    // Six tab-separated fields.
    const std::string torn = "01\t0649\t15\t06\t09\t0";
    const std::string dyk2 =
        "01\t0001\t05\t12\t11\t20\t00390\t01.2\t+23.5\t0850\t101.2\t024.3\t100.9\t025.0\t0180\t00\t"
        "00\t1010\t07";
    const std::string mab6 =
        "1\t42\t0001\t31\t12\t12\t00\t0401\t1003\t25.5\t0.10\t0.20\t0.30\t0.40\t0.50\t1003\t00";
    // The NUL goes inside a whole record, so the field count is unchanged and the NUL alone is the
    // cause.
    const std::string wid7Nul = wid7.substr(0, 20) + std::string(1, '\0') + wid7.substr(20);
    // The 17 fields of a LUN-3 record. Its first 14 characters hold 5 fields, and the first 30 of
    // the DYK-2 record hold 8, which gives the counts the torn cases expect.
    const std::string lun3 = "12\t06\t09\t30\t15\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12";
    const TornCase cases[] = {
        {"torn last line (full disk)", Lines({";WID-7 Data", wid7, wid7}) + torn, 1,
         kReaderLineError, 4, "The line has 6 fields; a WID-7 record has 19."},
        {"torn line mid-file", Lines({";WID-7 Data", wid7, torn, wid7}), 0, kReaderLineError, 3,
         "The line has 6 fields; a WID-7 record has 19."},
        {"one field too many", Lines({";WID-7 Data", wid7 + "\t1", wid7}), 0, kReaderLineError, 2,
         "The line has 20 fields; a WID-7 record has 19."},
        {"NUL inside a WID-7 record", Lines({";WID-7 Data", wid7Nul, wid7}), 0, kReaderLineError, 2,
         "The line holds a NUL byte; the file is damaged."},
        {"NUL inside a MAB-6 record, which takes any count",
         Lines({";Logged MAB-6 Data", mab6 + std::string(1, '\0') + "7", mab6}), 0,
         kReaderLineError, 2, "The line holds a NUL byte; the file is damaged."},
        {"NUL run at the end (a crash on some file systems)",
         Lines({";WID-7 Data", wid7}) + std::string(64, '\0'), 1, kReaderLineError, 3,
         "The line starts with a NUL byte; the file is damaged."},
        {"torn DYK-2 record", Lines({";DYK-2 Data", dyk2, dyk2.substr(0, 30), dyk2}), 0,
         kReaderLineError, 3, "The line has 8 fields; a DYK-2 record has 19."},
        {"torn record in a WID7Data block",
         Lines({";DYK-2 Data", ";WID7Data=Start", wid7, torn, ";WID7Data=End"}), 0,
         kReaderLineError, 4, "The line has 6 fields; a WID-7 record has 19."},
        {"torn LUN-3 record", Lines({";Logged LUN-3 Data", lun3, lun3.substr(0, 14), lun3}), 0,
         kReaderLineError, 3, "The line has 5 fields; a LUN-3 record has 17."},
        {"VOQ takes 19 or 20", Lines({";VOQ Data", torn, ";Received 1 record(s)"}), 0,
         kReaderLineError, 2, "The line has 6 fields; a VOQ record has 19 or 20."},
        {"diagnostics lines keep their own count",
         Lines({";Logged WID-7 Data", ";Diagnostics=Start", "1\t2\t3", ";Diagnostics=End", wid7}),
         1, kReaderOk, 5, ""},
    };
    for (const TornCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::CheckedFile file(c.content);
        ASSERT_EQ(file.opened, 1);
        EXPECT_EQ(file.prescan, c.prescan);
        EXPECT_EQ(file.reader.Status(), c.status);
        EXPECT_EQ(file.reader.LineNumber(), c.line);
        EXPECT_EQ(file.reader.StopCause(), c.cause);
        // The summary's last line, after a CR LF, is the cause. This is checked only for refused
        // files.
        if (c.status != kReaderOk) {
            EXPECT_TRUE(file.reader.Summary().ends_with(std::string("\r\n") + c.cause))
                << file.reader.Summary();
        }
    }
}

// What checks exports, and whole: the torn last line is left out of both
// counts, so the export ends "Exported N of N" and keeps every whole record.
TEST(CheckPassTest, AFileWithATornLastLineExportsItsWholeRecords) {
    TempDir dir;
    const std::string path = dir.File("torn.dat");
    // The last line gets no line end, as a full disk would leave it.
    WriteFile(path,
              Lines({";WID-7 Data", test::kWid7Columns, test::kWid7Record, test::kWid7Record}) +
                  "01\t0649\t15\t06\t09\t0");
    DataFileReader reader;
    ExportPass pass(reader);
    ASSERT_EQ(reader.Open(path), 1);
    ASSERT_EQ(reader.Prescan(nullptr), 1);
    // The torn last line is not counted as a record.
    EXPECT_EQ(reader.RecordCount(), 2);
    test::ProgressRecorder progress;
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    ASSERT_EQ(pass.Run(dir.File("torn.tab"), &progress, ExportOptions(), clock), 1)
        << pass.Failure(dir.File("torn.tab"));
    EXPECT_EQ(progress.texts.back(), "Exported 2 of 2");
    const std::string text = ReadFile(dir.File("torn.tab"));
    // Three line ends in the output, one more than the two records.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

TEST(CheckPassTest, ControlBytesOfTheFileAreShownEscaped) {
    TempDir dir;
    const std::string path = dir.File("esc.dat");
    // An escape sequence that would retitle a terminal.
    WriteFile(path, Lines({";WID-7 Data", ";\x1b]0;owned\x07"}));
    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), 1);
    reader.Prescan(nullptr);
    const std::string summary = reader.Summary();
    EXPECT_EQ(summary.find('\x1b'), std::string::npos) << summary;
    // The summary holds no raw ESC, and it quotes the line with both control bytes written as `\x`
    // escapes.
    EXPECT_NE(summary.find("Line = ';\\x1b]0;owned\\x07'"), std::string::npos) << summary;
}

// An export that fails or is stopped leaves no partial file, and an earlier
// output as it was.
TEST(CheckPassTest, StoppedExportLeavesTheEarlierOutputIntact) {
    // Sets the flag that `Run` receives as its stop argument at the first progress report, so the
    // export stops partway. The flag is held by reference and must outlive the pass.
    class StopAtFirstReport final : public ProgressTarget {
      public:
        explicit StopAtFirstReport(std::atomic<bool>& stop) : stop_(stop) {}
        void ShowProgress(std::string_view, std::uint64_t, std::uint64_t) override { stop_ = true; }

      private:
        std::atomic<bool>& stop_;
    };
    TempDir dir;
    std::string content = ";Logged WID-7 Data\r\n" + test::kWid7Columns + "\r\n";
    for (int i = 0; i < 50; ++i) {
        content += test::kWid7Record + "\r\n";
    }
    const std::string source = dir.File("log.dat");
    const std::string output = dir.File("log.tab");
    WriteFile(source, content);
    // An output file that already exists and must survive the stopped export unchanged.
    WriteFile(output, "an earlier export\r\n");
    std::atomic<bool> stop{false};
    StopAtFirstReport progress(stop);
    DataFileReader reader;
    ExportPass pass(reader);
    ASSERT_EQ(reader.Open(source), 1);
    ASSERT_EQ(reader.Prescan(nullptr), 1);
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    EXPECT_EQ(pass.Run(output, &progress, ExportOptions(), clock, &stop), 0);
    EXPECT_TRUE(pass.Stopped());
    EXPECT_EQ(ReadFile(output), "an earlier export\r\n");
    EXPECT_EQ(pass.Failure(output),
              "Export stopped.\r\n'" + output +
                  "' was not written; an earlier file of that name is unchanged.");
    // Nothing of the pass is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++entries;
    }
    // Only the source and the earlier output remain, so the pass left no temporary file.
    EXPECT_EQ(entries, 2);
}

// Another program cuts the file short while it is exported: the export says
// so, rather than blaming the torn line it then meets.
TEST(CheckPassTest, ASourceCutShortDuringTheExportIsNamedAsSuch) {
    // At its first progress report it cuts the source file to 600000 bytes, once only.
    class TruncateAtFirstReport final : public ProgressTarget {
      public:
        explicit TruncateAtFirstReport(std::string path) : path_(std::move(path)) {}
        void ShowProgress(std::string_view, std::uint64_t, std::uint64_t) override {
            if (!done_) {
                done_ = true;
                std::filesystem::resize_file(path_, 600000);
            }
        }

      private:
        std::string path_;
        bool done_ = false;
    };
    TempDir dir;
    std::string content = ";Logged WID-7 Data\r\n" + test::kWid7Columns + "\r\n";
    // At least 2000000 bytes, so the cut lands well before the end of the source.
    while (content.size() < 2000000) {
        content += test::kWid7Record + "\r\n";
    }
    const std::string source = dir.File("log.dat");
    WriteFile(source, content);
    DataFileReader reader;
    ExportPass pass(reader);
    ASSERT_EQ(reader.Open(source), 1);
    ASSERT_EQ(reader.Prescan(nullptr), 1);
    TruncateAtFirstReport progress(source);
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    EXPECT_EQ(pass.Run(dir.File("log.tab"), &progress, ExportOptions(), clock), 0);
    EXPECT_TRUE(pass.SourceShrank());
    EXPECT_TRUE(pass.Failure(dir.File("log.tab"))
                    .starts_with("The file became shorter while it was exported"))
        << pass.Failure(dir.File("log.tab"));
    // No output file existed before, and none is created.
    EXPECT_FALSE(std::filesystem::exists(dir.File("log.tab")));
}

}  // namespace
}  // namespace harvold

namespace harvold {
namespace {

// One reading checks and exports: what the check refuses leaves nothing
// behind (an earlier output unchanged), named by line and reason; a file
// refused before any record is never reported as exported.
TEST(CheckPassTest, OnePassOutcomes) {
    // Unlike the tests above, these cases call `Run` straight after `Open`, without `Prescan`, so
    // a single pass both checks and exports.
    struct Case {
        const char* name;
        std::string content;
        int result;
        int exported;
        std::string failureStart;  // of Failure(), when refused
    };
    const std::string& wid7 = test::kWid7Record;
    // Only the first 200 characters of this line are quoted, followed by `...`, and `failure` must
    // stay under 512 bytes.
    const std::string huge(5000, 'x');
    const Case cases[] = {
        {"clean", Lines({";WID-7 Data", test::kWid7Columns, wid7, wid7}), 1, 2, ""},
        {"refused mid-file", Lines({";WID-7 Data", wid7, "01\t02", wid7}), 0, 1,
         "Errors processing file\r\nLine 3, Error = 0\r\n"},
        {"empty file", "", 0, 0, "Errors processing file\r\nLine 0, Error = 10\r\n"},
        {"one line that is no data line", "a\tb\tc", 0, 0,
         "Errors processing file\r\nLine 1, Error = 10\r\nLine = 'a\tb\tc'"},
        {"a long line is quoted cut, on one line", huge + "\r\n", 0, 0,
         "Errors processing file\r\nLine 1, Error = 10\r\nLine = '" + std::string(200, 'x') +
             "...'\r\n"},
        {"error on the last line lets the records out",
         Lines({";WID-7 Data", wid7}) + "01\t0649\t15", 1, 1, ""},
    };
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = dir.File("in.dat");
        const std::string output = dir.File("in.tab");
        WriteFile(source, c.content);
        WriteFile(output, "earlier\r\n");
        DataFileReader reader;
        ASSERT_EQ(reader.Open(source), 1);
        ExportPass pass(reader);
        test::ProgressRecorder progress;
        EXPECT_EQ(pass.Run(output, &progress, ExportOptions(), clock), c.result);
        EXPECT_EQ(pass.Exported(), c.exported);
        // On success the earlier output is replaced, and the last progress text reports every
        // counted record as exported.
        if (c.result == 1) {
            EXPECT_NE(ReadFile(output), "earlier\r\n");
            EXPECT_EQ(progress.texts.back(), "Exported " + std::to_string(c.exported) + " of " +
                                                 std::to_string(c.exported));
            continue;
        }
        EXPECT_TRUE(pass.Refused());
        EXPECT_EQ(ReadFile(output), "earlier\r\n");
        const std::string failure = pass.Failure(output);
        EXPECT_TRUE(failure.starts_with(c.failureStart)) << failure;
        EXPECT_TRUE(failure.ends_with("'" + output +
                                      "' was not written; an earlier file of that name is "
                                      "unchanged."))
            << failure;
        EXPECT_LT(failure.size(), 512u);
        // Only the source and the earlier output are left after a refusal.
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            ++entries;
        }
        EXPECT_EQ(entries, 2);
    }
}

// A file whose line ends became LF alone (a copy through another tool)
// checks and exports like the file as written, into the same CR LF bytes.
TEST(CheckPassTest, LfOnlyFileExportsLikeItsCrLfOriginal) {
    // Drops each CR that comes just before an LF, keeping any other CR, as a copy through an
    // LF-only tool would leave the file.
    const std::string original = ReadFile(test::DataFile("wid7_capture_diag.dat"));
    std::string lf;
    for (size_t i = 0; i < original.size(); ++i) {
        if (!(original[i] == '\r' && i + 1 < original.size() && original[i + 1] == '\n')) {
            lf += original[i];
        }
    }
    ASSERT_NE(lf, original);
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    std::string outputs[2];
    std::string summaries[2];
    // The final LF is also removed, so the end of the file ends the last line.
    const std::string contents[2] = {original, lf.substr(0, lf.size() - 1)};  // no final LF
    for (int i = 0; i < 2; ++i) {
        TempDir dir;
        WriteFile(dir.File("in.dat"), contents[i]);
        DataFileReader reader;
        ASSERT_EQ(reader.Open(dir.File("in.dat")), 1);
        ASSERT_EQ(reader.Prescan(nullptr), 1);
        summaries[i] = reader.Summary();
        EXPECT_EQ(reader.Status(), kReaderOk) << summaries[i];
        ExportPass pass(reader);
        ASSERT_EQ(pass.Run(dir.File("in.tab"), nullptr, ExportOptions(), clock), 1)
            << pass.Failure(dir.File("in.tab"));
        outputs[i] = ReadFile(dir.File("in.tab"));
    }
    // Both the summary and the exported bytes must match those of the CR LF file exactly.
    EXPECT_EQ(summaries[1], summaries[0]);
    EXPECT_EQ(outputs[1], outputs[0]);
}

}  // namespace
}  // namespace harvold
