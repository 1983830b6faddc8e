/*
 * Tests ReviewSeries, which opens instrument log files for review and keeps their records,
 * comments, Diagnostics blocks, probe changes and notices. For files above kReviewDetailLimit
 * records it keeps an overview of buckets and an index every kReviewIndexStep records instead, and
 * LoadRange reads a zoomed range back from the file. Dump, and SeriesState built on it, turn a
 * series into text with one fact per line. Whole series can then be compared with golden files,
 * with a parse on the second thread, with a fresh open of a followed file, or with each other.
 * FieldLog, GeneratedLine and test::WriteMinuteLog write logs whose values follow from the record
 * number, so any re-read record can be checked without keeping the originals.
 */
#include "review/review_series.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/text_format.h"
#include "datafile/data_file_lines.h"
#include "datafile/data_file_reader.h"
#include "review_test_util.h"
#include "support/temp_dir.h"
#include "support/wid7_lines.h"

namespace harvold {
namespace {

using test::TempDir;

using test::DataPath;
using test::OpenFixture;
using test::ReadFile;
using test::ReviewClock;
using test::WriteFile;

// Each value follows a space in %g form, so the whole values array reads as one line: 21.5 gives "
// 21.5" and 1013.0 gives " 1013", with no trailing zeros.
std::string Slots(const RecordValues& values) {
    std::string text;
    for (float value : values.values) {
        text += FormatText(" %g", static_cast<double>(value));
    }
    return text;
}

// A time to the millisecond: records of one minute fall between seconds.
std::string TimeText(ReviewSeconds time) {
    // The fraction lies in [0, 1). "%.3f" of 0.5 gives "0.500", and substr(1) drops the leading 0,
    // leaving ".500" after the whole-second stamp. A time on a whole second gets nothing added, so
    // the goldens of one-record-a-minute logs carry no fractions.
    const double fraction = time - std::floor(time);
    return FormatFullTime(time) +
           (fraction == 0 ? std::string() : FormatText("%.3f", fraction).substr(1));
}

// Everything the review reads from a file, one fact per line.
std::string Dump(const ReviewSeries& series) {
    // The golden files hold exactly this text, so any change to a field or its order here changes
    // every golden and needs HARVOLD_UPDATE_GOLDEN.
    std::string text = FormatText("instrument %d logging %d records %zu unreadable %zu\n",
                                  ToInt(series.Instrument()), ToInt(series.LoggingType()),
                                  series.RecordCount(), series.UnreadableRecords());
    for (const ReviewRecord& record : series.Detail()) {
        const RecordValues& v = record.values;
        // A record spread within its minute shows the stamp it carries too.
        const std::string stamp =
            record.stamp == record.time ? std::string() : " stamp " + FormatFullTime(record.stamp);
        text += FormatText("record %s%s probe %d C %d P %d [%d] %02d/%02d %02d:%02d:%02d |",
                           TimeText(record.time).c_str(), stamp.c_str(), record.probe, v.channel,
                           v.plot, v.recordNo, v.day, v.month, v.hour, v.minute, v.second);
        text += Slots(v) + "\n";
    }
    // Each comment is shown with the index of the record it follows and its written stamp; "-"
    // stands for a stamp that did not read.
    for (const CommentMark& mark : series.Comments()) {
        text += "comment " + TimeText(mark.time) + " after record " + std::to_string(mark.record) +
                " written " + (mark.written ? FormatFullTime(*mark.written) : "-") + " '" +
                mark.text + "'\n";
    }
    // A block is placed by the times of the record before it and the record after it, and it
    // counts the lines it holds.
    for (const DiagnosticsBlock& block : series.DiagnosticsBlocks()) {
        text += FormatText("diagnostics %s .. %s lines %d\n", TimeText(block.after).c_str(),
                           TimeText(block.before).c_str(), block.lines);
    }
    for (const ProbeChange& change : series.ProbeChanges()) {
        text += FormatText("probe change at record %zu %s from %d to %d\n", change.record,
                           TimeText(change.time).c_str(), change.fromProbe, change.toProbe);
    }
    for (const std::string& notice : series.Notices()) {
        text += "notice " + notice + "\n";
    }
    return text;
}

// Set HARVOLD_UPDATE_GOLDEN=1 to rewrite the golden files from the current output; the
// run that rewrites them fails, so a changed golden is always looked at.
TEST(ReviewSeriesTest, ParsedSeriesOfEveryModelMatchesGolden) {
    // The fixture path is taken from the test data directory, and the golden name from its
    // review/golden folder.
    const struct {
        const char* fixture;
        const char* golden;
    } cases[] = {
        {"export/kolva3_transfer.dat", "kolva3_transfer.txt"},
        {"datafile/mab6_log.dat", "mab6_log.txt"},
        {"export/wid7_capture_diag.dat", "wid7_capture_diag.txt"},
        {"datafile/voq_log.dat", "voq_log.txt"},
        {"datafile/lun3_log.dat", "lun3_log.txt"},
        {"datafile/dyk2_log.dat", "dyk2_log.txt"},
        {"datafile/dyk2_transfer.dat", "dyk2_transfer.txt"},
        {"review/wid7_new_year.dat", "wid7_new_year.txt"},
        {"review/wid7_capture_minutes.dat", "wid7_capture_minutes.txt"},
    };
    // Only the presence of the variable is checked, so any value, even 0, rewrites the goldens.
    const bool update = std::getenv("HARVOLD_UPDATE_GOLDEN") != nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string dump = Dump(OpenFixture(c.fixture));
        const std::string golden = DataPath(std::string("review/golden/") + c.golden);
        if (update) {
            WriteFile(golden, dump);
            // Rewriting fails the test on purpose, so that a run which rewrites goldens can never
            // pass.
            ADD_FAILURE() << "rewrote " << golden
                          << "; review the change, then run again without HARVOLD_UPDATE_GOLDEN";
        } else {
            EXPECT_EQ(dump, ReadFile(golden));
        }
    }
}

// The fixture's month goes from 12 back to 1 between the second and third records, and the year
// moves on with it. The four records end exactly 3 minutes apart, the comment's escaped newline
// comes back as a real one, and the probe change falls at record index 2.
TEST(ReviewSeriesTest, YearTurnsWithTheMonthsAndTheCommentKeepsItsOwnStamp) {
    const ReviewSeries series = OpenFixture("review/wid7_new_year.dat");
    ASSERT_EQ(series.Detail().size(), 4u);
    EXPECT_EQ(FormatFullTime(series.Detail()[1].time), "31/12/2026 23:59:00");
    EXPECT_EQ(FormatFullTime(series.Detail()[2].time), "01/01/2027 00:00:00");
    EXPECT_EQ(series.LastTime() - series.FirstTime(), 3 * 60);
    ASSERT_EQ(series.Comments().size(), 1u);
    EXPECT_EQ(series.Comments()[0].text, "probe swapped\nfor the night");
    ASSERT_EQ(series.ProbeChanges().size(), 1u);
    EXPECT_EQ(series.ProbeChanges()[0].record, 2u);
}

// The fixture is copied into a temp file so the reader takes its creation year from that copy. The
// clock sits in 1999, so kSeedYearFile and kSeedYearPc must give different years for the first
// record.
TEST(ReviewSeriesTest, FileYearSeedsFromTheFileUnlessThePcYearIsAsked) {
    TempDir dir;
    const std::string path = dir.File("a.dat");
    WriteFile(path, ReadFile(DataPath("datafile/wid7_log.dat")));
    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), 1);
    const std::optional<int> fileYear = reader.FileCreationYear();
    ASSERT_TRUE(fileYear.has_value());
    const FakeClock farAway(LocalDateTime{1999, 6, 1, 0, 0, 0, 0});
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, farAway, kSeedYearFile).ok);
    EXPECT_EQ(FromReviewSeconds(series.FirstTime()).year, *fileYear);
    ASSERT_TRUE(series.Open(path, farAway, kSeedYearPc).ok);
    EXPECT_EQ(FromReviewSeconds(series.FirstTime()).year, 1999);
}

// The capture holds one Diagnostics line between its two records; it is kept as a block and not
// counted as a record, and it raises no notice.
TEST(ReviewSeriesTest, Wid7CaptureKeepsDiagnosticsOutOfTheSeries) {
    const ReviewSeries series = OpenFixture("export/wid7_capture_diag.dat");
    EXPECT_EQ(series.Instrument(), kWid7);
    EXPECT_EQ(series.LogFlag(), 1);
    ASSERT_EQ(series.RecordCount(), 2u);
    ASSERT_EQ(series.DiagnosticsBlocks().size(), 1u);
    const DiagnosticsBlock& block = series.DiagnosticsBlocks()[0];
    EXPECT_EQ(block.lines, 1);
    EXPECT_EQ(block.after, series.Detail()[0].time);
    EXPECT_EQ(block.before, series.Detail()[1].time);
    EXPECT_TRUE(series.Notices().empty());
}

// The probes read 7, 1, 1, 7, which gives two changes: the first one to 1, and the second at
// record index 3, back to 7.
TEST(ReviewSeriesTest, Dyk2TransferWithWid7BlockChangesProbeTwice) {
    const ReviewSeries series = OpenFixture("datafile/dyk2_transfer.dat");
    EXPECT_EQ(series.Instrument(), kDyk2);
    EXPECT_EQ(series.LogFlag(), 0);
    ASSERT_EQ(series.RecordCount(), 4u);
    std::vector<int> probes;
    for (const ReviewRecord& record : series.Detail()) {
        probes.push_back(record.probe);
    }
    EXPECT_EQ(probes, (std::vector<int>{7, 1, 1, 7}));
    ASSERT_EQ(series.ProbeChanges().size(), 2u);
    EXPECT_EQ(series.ProbeChanges()[0].toProbe, 1);
    EXPECT_EQ(series.ProbeChanges()[1].record, 3u);
}

// The LUN-3 stamp keeps its seconds (07) instead of being spread over its minute; slot 14 holds
// the value the fixture carries there.
TEST(ReviewSeriesTest, Lun3RecordsCarryTheirSeconds) {
    const ReviewSeries series = OpenFixture("datafile/lun3_log.dat");
    ASSERT_EQ(series.RecordCount(), 1u);
    EXPECT_EQ(FormatFullTime(series.FirstTime()), "05/12/2026 14:30:07");
    EXPECT_FLOAT_EQ(series.Detail()[0].values.values[14], 1009.0f);
}

// Cutting five bytes into the trailer keeps both records. Cutting 20 bytes into the second record
// keeps only the first. Either way exactly one notice names the file as incomplete.
TEST(ReviewSeriesTest, TornLastLineIsLeftOutWithANotice) {
    TempDir dir;
    const std::string whole = ReadFile(DataPath("datafile/wid7_log.dat"));
    // Cut inside the trailer and inside the second record.
    const size_t trailer = whole.find(";Logging");
    const size_t secondRecord = whole.find("01\t0413");
    for (size_t cut : {trailer + 5, secondRecord + 20}) {
        SCOPED_TRACE(cut);
        const std::string path = dir.File("torn.dat");
        WriteFile(path, whole.substr(0, cut));
        ReviewSeries series;
        const ReviewOpenResult result = series.Open(path, ReviewClock(), kSeedYearPc);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.status, kReaderOk);
        EXPECT_EQ(series.RecordCount(), cut > trailer ? 2u : 1u);
        ASSERT_EQ(series.Notices().size(), 1u);
        EXPECT_NE(series.Notices()[0].find("is incomplete"), std::string::npos);
        EXPECT_NE(series.Notices()[0].find(path), std::string::npos);
        // usedSize ends where the torn line starts: at the trailer, or at the second record. The
        // bytes after it are not counted as read.
        EXPECT_EQ(series.Files()[0].usedSize, cut > trailer ? trailer : secondRecord);
        // Reviewing never writes.
        EXPECT_EQ(ReadFile(path), whole.substr(0, cut));
    }
}

// Each text is refused with its reader status, and the message holds both the path and the
// reader's quoted "Line n, Error = e" words. A refused file leaves no records.
TEST(ReviewSeriesTest, RefusedFilesGiveTheReadersMessageAndStatus) {
    TempDir dir;
    const struct {
        std::string text;
        int status;
        const char* quoted;
    } cases[] = {
        {";Logged KOLVA-3 Data\r\n;SoftwareVersion=1.05\r\n", kReaderWrongLoggingType,
         "Line 1, Error = 1002"},
        {";Logged WID-7 Data\r\n1\t2;3\r\n;Logging Stopped after 1 record(s)\r\n", kReaderLineError,
         "Line 2, Error = 0"},
        {"1\t2\t3\r\n", kReaderNoHeader, "Error = 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = dir.File("bad.dat");
        WriteFile(path, c.text);
        ReviewSeries series;
        const ReviewOpenResult result = series.Open(path, ReviewClock());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
        EXPECT_NE(result.message.find(c.quoted), std::string::npos) << result.message;
        EXPECT_EQ(series.RecordCount(), 0u);
    }
    // A missing file gives no reader status to report; instead it gives errno ENOENT and its
    // strerror text.
    ReviewSeries series;
    const ReviewOpenResult missing = series.Open(dir.File("none.dat"), ReviewClock());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.errorNumber, ENOENT);
    EXPECT_NE(missing.message.find(std::strerror(ENOENT)), std::string::npos);
}

// A wrong line in place of the trailer is let through, as the export does: the status stays
// kReaderLineError, and the reader's error becomes a notice. The same line after the trailer
// refuses the whole file even though the reader says kReaderOk.
TEST(ReviewSeriesTest, OddLastLineOpensWithNoticeButALineAfterTheTrailerIsRefused) {
    TempDir dir;
    const std::string whole = ReadFile(DataPath("datafile/wid7_log.dat"));
    const std::string path = dir.File("odd.dat");
    // As the export: an error on the very last line still lets the file through.
    WriteFile(path, whole.substr(0, whole.find(";Logging")) + ";Odd line\r\n");
    ReviewSeries series;
    ReviewOpenResult result = series.Open(path, ReviewClock(), kSeedYearPc);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.status, kReaderLineError);
    EXPECT_EQ(series.RecordCount(), 2u);
    ASSERT_EQ(series.Notices().size(), 1u);
    EXPECT_NE(series.Notices()[0].find("Line 7, Error = 0"), std::string::npos)
        << series.Notices()[0];

    // whole already ends with the trailer, so the odd line comes after it and the trailer is no
    // longer the last line.
    WriteFile(path, whole + ";Odd line\r\n");
    result = series.Open(path, ReviewClock(), kSeedYearPc);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, kReaderOk);
    EXPECT_NE(result.message.find("Line 7 = ';Logging Stopped after 2 record(s)' is not the last"),
              std::string::npos)
        << result.message;
}

// run.dat names its continuation. Opened alone it has 2 records; OpenChain follows on into the
// second file, whose records start at index 2 and number on to 4. The chain's last file names no
// further file, so ContinuesIn is empty.
TEST(ReviewSeriesTest, ContinuationPairOpensAsOneSeries) {
    ReviewSeries first = OpenFixture("review/run.dat");
    EXPECT_EQ(first.RecordCount(), 2u);
    EXPECT_EQ(first.ContinuesIn(), DataPath("review/run@05122026_143007.dat"));

    ReviewSeries chain;
    const ReviewOpenResult result =
        chain.OpenChain(DataPath("review/run.dat"), ReviewClock(), kSeedYearPc);
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(chain.Files().size(), 2u);
    EXPECT_EQ(chain.Files()[1].firstRecord, 2u);
    ASSERT_EQ(chain.RecordCount(), 4u);
    std::vector<int> numbers;
    for (const ReviewRecord& record : chain.Detail()) {
        numbers.push_back(record.values.recordNo);
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(FormatFullTime(chain.LastTime()), "05/12/2026 14:31:00");
    EXPECT_TRUE(chain.ContinuesIn().empty());

    const ReviewSeries second = OpenFixture("review/run@05122026_143007.dat");
    EXPECT_EQ(second.ContinuedFrom(), DataPath("review/run.dat"));
}

// A continuation that is missing is named in a notice. A LUN-3 file in its place is left out
// entirely, with the overview ending at the first file's 2 records and a notice naming LUN-3. A
// copy of run.dat, which names itself as the continuation, is read once and the chain stops there.
TEST(ReviewSeriesTest, ChainStopsAtAMissingOrForeignFile) {
    TempDir dir;
    const std::string run = ReadFile(DataPath("review/run.dat"));
    WriteFile(dir.File("run.dat"), run);
    ReviewSeries series;
    ASSERT_TRUE(series.OpenChain(dir.File("run.dat"), ReviewClock(), kSeedYearPc).ok);
    EXPECT_EQ(series.RecordCount(), 2u);
    ASSERT_EQ(series.Notices().size(), 1u);
    EXPECT_NE(series.Notices()[0].find("run@05122026_143007.dat"), std::string::npos);

    WriteFile(dir.File("run@05122026_143007.dat"), ReadFile(DataPath("datafile/lun3_log.dat")));
    ASSERT_TRUE(series.OpenChain(dir.File("run.dat"), ReviewClock(), kSeedYearPc).ok);
    EXPECT_EQ(series.Files().size(), 1u);
    EXPECT_EQ(series.RecordCount(), 2u);
    EXPECT_EQ(series.Detail().size(), 2u);
    EXPECT_EQ(series.Overview().back().firstRecord + series.Overview().back().recordCount, 2u);
    ASSERT_EQ(series.Notices().size(), 1u);
    EXPECT_NE(series.Notices()[0].find("LUN-3"), std::string::npos);

    // A file that names itself as its continuation does not loop.
    WriteFile(dir.File("run@05122026_143007.dat"), ReadFile(DataPath("review/run.dat")));
    ASSERT_TRUE(series.OpenChain(dir.File("run.dat"), ReviewClock(), kSeedYearPc).ok);
    EXPECT_EQ(series.Files().size(), 2u);
    EXPECT_EQ(series.Notices().size(), 1u);
}

// WholeRunStart names the run's first file only when the series does not already begin with it,
// and is nullopt for a chain opened from that file. ReviewChainStart walks back from any file of
// the run to its first.
TEST(ReviewSeriesTest, WholeRunStartsAtTheFirstFileThatCanBeFound) {
    TempDir dir;
    const std::string first = dir.File("run.dat");
    const std::string second = dir.File("run@05122026_143007.dat");
    WriteFile(first, ReadFile(DataPath("review/run.dat")));
    WriteFile(second, ReadFile(DataPath("review/run@05122026_143007.dat")));
    const struct {
        const char* name;
        std::string opened;
        bool chain;
        std::optional<std::string> start;
    } cases[] = {
        {"first file alone", first, false, first},
        {"second file alone", second, false, first},
        {"whole run open", first, true, std::nullopt},
        {"whole run from the second file", second, true, first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewSeries series;
        ASSERT_TRUE((c.chain ? series.OpenChain(c.opened, ReviewClock(), kSeedYearPc)
                             : series.Open(c.opened, ReviewClock(), kSeedYearPc))
                        .ok);
        EXPECT_EQ(WholeRunStart(series), c.start);
        EXPECT_EQ(ReviewChainStart(c.opened), first);
    }

    // The first file gone: the run starts where the files start.
    ASSERT_EQ(std::remove(first.c_str()), 0);
    EXPECT_EQ(ReviewChainStart(second), second);
    ReviewSeries alone;
    ASSERT_TRUE(alone.Open(second, ReviewClock(), kSeedYearPc).ok);
    EXPECT_EQ(WholeRunStart(alone), std::nullopt);

    // Files that name each other as their start do not loop.
    WriteFile(first, ContinuedFromLine("C:\\x\\run@05122026_143007.dat") +
                         ReadFile(DataPath("review/run.dat")));
    EXPECT_EQ(ReviewChainStart(second), first);
    EXPECT_EQ(ReviewChainStart(first), second);
}

// Cut before the first record and closed by a stopped trailer, the file still opens with its
// instrument known but with no records, no buckets and no notice. NothingToReview gives the
// message for it and an empty string for any series with records.
TEST(ReviewSeriesTest, LogWithoutRecordsOpensEmpty) {
    TempDir dir;
    const std::string path = dir.File("empty.dat");
    const std::string whole = ReadFile(DataPath("datafile/wid7_log.dat"));
    WriteFile(path, whole.substr(0, whole.find("01\t0412")) + ";Logging Stopped [Error]\r\n");
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, ReviewClock(), kSeedYearPc).ok);
    EXPECT_EQ(series.Instrument(), kWid7);
    EXPECT_EQ(series.RecordCount(), 0u);
    EXPECT_TRUE(series.Overview().empty());
    EXPECT_TRUE(series.Notices().empty());
    // There is no time to draw it at.
    EXPECT_EQ(NothingToReview(series),
              "'" + path + "' holds no records; there is nothing to show.");
    EXPECT_EQ(NothingToReview(OpenFixture("datafile/lun3_log.dat")), "");
}

// Adding 3 * kReviewProgressLines copies of one record makes the file long enough for the progress
// callback to run. The callback sees the whole file size every time and a done count that never
// goes back.
TEST(ReviewSeriesTest, ProgressSeesTheFileAndCanCancel) {
    TempDir dir;
    const std::string path = dir.File("long.dat");
    std::string text = ReadFile(DataPath("datafile/wid7_log.dat"));
    const size_t recordsStart = text.find("01\t0412");
    const std::string record = text.substr(recordsStart, text.find("01\t0413") - recordsStart);
    std::string records;
    for (int i = 0; i < 3 * kReviewProgressLines; ++i) {
        records += record;
    }
    text.insert(recordsStart, records);
    WriteFile(path, text);
    std::vector<std::uint64_t> seen;
    ReviewSeries series;
    ASSERT_TRUE(series
                    .Open(path, ReviewClock(), kSeedYearPc,
                          [&](std::uint64_t done, std::uint64_t size) {
                              EXPECT_EQ(size, text.size());
                              seen.push_back(done);
                              return true;
                          })
                    .ok);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Cancelled with the second thread reading ahead too: it stops with the open.
    for (const std::uint64_t workerBytes : {kReviewWorkerBytes, std::uint64_t{0}}) {
        series.SetWorkerBytes(workerBytes);
        const ReviewOpenResult cancelled = series.Open(
            path, ReviewClock(), kSeedYearPc, [](std::uint64_t, std::uint64_t) { return false; });
        EXPECT_FALSE(cancelled.ok);
        EXPECT_NE(cancelled.message.find("cancelled"), std::string::npos);
        EXPECT_EQ(series.RecordCount(), 0u);
    }
}

TEST(ReviewSeriesTest, CommentLinesAreUnescapedAsWritten) {
    const struct {
        const char* line;
        bool stamped;
        const char* text;
    } cases[] = {
        {";Comment=05/12/2026 10:46:09\tleaf 3\\tshaded\\nsee \\\\notes", true,
         "leaf 3\tshaded\nsee \\notes"},
        {";Comment=05/12/2026 10:46:09\t", true, ""},
        // A stamp that does not read keeps the comment, without a stamp.
        {";Comment=05/12/2026 10:46\tshort stamp", false, "short stamp"},
        {";Comment=xx/12/2026 10:46:09\tbad", false, "bad"},
        {";Comment=no tab at all", false, "no tab at all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CommentMark mark;
        ASSERT_TRUE(ParseCommentLine(c.line, mark));
        EXPECT_EQ(mark.text, c.text);
        ASSERT_EQ(mark.written.has_value(), c.stamped);
        if (c.stamped) {
            EXPECT_EQ(FormatFullTime(*mark.written), "05/12/2026 10:46:09");
        }
    }
    CommentMark mark;
    EXPECT_FALSE(ParseCommentLine(";Logging Stopped", mark));
}

// The computer's clock that stamps comments need not agree with the
// instrument's: a comment is placed by where it stands in the file.
TEST(ReviewSeriesTest, CommentsSitAfterTheRecordBeforeThemWhateverTheirStamp) {
    // The record format takes the record number and the minute. Records 1 and 2 fall in minute 0,
    // record 3 in minute 1 and record 4 in minute 5, so the first minute holds two records, 30 s
    // apart.
    TempDir dir;
    const std::string path = dir.File("notes.dat");
    const std::string record =
        "01\t%04d\t01\t03\t10\t%02d\t00400\t08.5\t+21.5\t0123\t045.6\t078.9"
        "\t1011\t1213\t1415\t16\t17\t1013\t01\r\n";
    std::string text =
        ";Logged WID-7 Data\r\n;SoftwareVersion=1.05\r\n"
        ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B"
        "\tInput C\tInput D\tInput E\tInput F\tInput G\tInput H\tATMP\tProbe Type\r\n"
        ";Comment=01/01/2019 00:00:00\tbefore any record\r\n";
    text += FormatText(record.c_str(), 1, 0);
    text += FormatText(record.c_str(), 2, 0);
    text += ";Comment=07/07/2031 12:00:00\tclock far ahead\r\n";
    text += FormatText(record.c_str(), 3, 1);
    text += ";Comment=junk\r\n";
    text += FormatText(record.c_str(), 4, 5);
    text += ";Logging Stopped after 4 record(s)\r\n";
    WriteFile(path, text);
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, ReviewClock(), kSeedYearPc).ok);
    ASSERT_EQ(series.Detail().size(), 4u);
    const auto& comments = series.Comments();
    ASSERT_EQ(comments.size(), 3u);
    // The first minute holds two records, spread over it; the first comment
    // goes with the first record, the second after the second.
    EXPECT_EQ(comments[0].time, series.Detail()[0].time);
    EXPECT_EQ(comments[1].time, series.Detail()[1].time);
    // Two records in one minute sit at 0 s and 60 / 2 = 30 s, so the second comment lands 30 s
    // into the minute.
    EXPECT_EQ(comments[1].time, series.Detail()[0].time + 30);
    EXPECT_EQ(comments[2].time, series.Detail()[2].time);
    EXPECT_EQ(FormatFullTime(*comments[1].written), "07/07/2031 12:00:00");
    EXPECT_FALSE(comments[2].written.has_value());
    EXPECT_EQ(comments[2].text, "junk");
    // Even the comment stamped 2019, before any record, lies within the series' time range,
    // because its place in the file sets its time.
    for (const CommentMark& mark : comments) {
        EXPECT_GE(mark.time, series.MinTime());
        EXPECT_LE(mark.time, series.MaxTime());
    }
}

TEST(ReviewSeriesTest, ContinuationTargetIsLookedForBesideTheFile) {
    // Only the file name after the last slash or backslash is kept and joined to the given
    // directory. An empty directory leaves the bare name, and a path ending in a separator has no
    // name, so it gives "".
    EXPECT_EQ(ContinuationBeside("C:\\data\\run@1.dat", "/home/a"), "/home/a/run@1.dat");
    EXPECT_EQ(ContinuationBeside("/old/place/run@1.dat", "/home/a"), "/home/a/run@1.dat");
    EXPECT_EQ(ContinuationBeside("run@1.dat", ""), "run@1.dat");
    EXPECT_EQ(ContinuationBeside("C:\\data\\", "/home/a"), "");
}

// A WID-7 log line whose values follow from its number, so any record can
// be checked after a re-read.
std::string GeneratedLine(size_t n) {
    // The checks read record number n % 10000, slot 0 as n % 50000, and probe 1 or 3 switching
    // every 50,000 records. That gives the two probe changes in the large file.
    return test::Wid7RecordLine(n, n, n % 50000, (n / 50000) % 2 == 0 ? 1 : 3);
}

// Above kReviewDetailLimit records, no record stays in memory. The overview holds between half and
// twice kReviewOverviewBuckets buckets, and these cover the records one after another without
// gaps.
TEST(ReviewSeriesTest, LargeFileKeepsAnOverviewAndReReadsZoomedRanges) {
    TempDir dir;
    const std::string path = dir.File("big.dat");
    const size_t count = kReviewDetailLimit + 50'000;
    {
        std::string text = test::kWid7LogHeader;
        for (size_t n = 0; n < count; ++n) {
            text += GeneratedLine(n);
            if (n == 70'000) {
                text += ";Comment=01/01/2026 00:00:00\tmid-run\r\n";
            }
        }
        WriteFile(path, text);
    }
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, ReviewClock(), kSeedYearPc).ok);
    EXPECT_EQ(series.RecordCount(), count);
    EXPECT_FALSE(series.AllRecordsLoaded());
    EXPECT_TRUE(series.Detail().empty());
    EXPECT_LE(series.Overview().size(), 2 * kReviewOverviewBuckets);
    EXPECT_GE(series.Overview().size(), kReviewOverviewBuckets / 2);
    // The index holds one entry for every index step that has begun, so it is the record count
    // divided by the step and rounded up.
    EXPECT_EQ(series.Index().size(), (count + kReviewIndexStep - 1) / kReviewIndexStep);
    EXPECT_EQ(series.ProbeChanges().size(), 2u);
    size_t counted = 0;
    for (const OverviewBucket& bucket : series.Overview()) {
        EXPECT_EQ(bucket.firstRecord, counted);
        counted += bucket.recordCount;
    }
    EXPECT_EQ(counted, count);

    // Ranges across an index step, a probe change and the comment line.
    for (const auto& [first, last] : {std::pair<size_t, size_t>{49'990, 50'020},
                                      {69'999, 70'001},
                                      {count - 3, count - 1},
                                      {0, 2047}}) {
        SCOPED_TRACE(first);
        ASSERT_TRUE(series.LoadRange({first, last}).ok);
        ASSERT_EQ(series.DetailFirst(), first);
        ASSERT_EQ(series.Detail().size(), last - first + 1);
        for (size_t n = first; n <= last; ++n) {
            const ReviewRecord& record = series.Detail()[n - first];
            ASSERT_EQ(record.values.recordNo, static_cast<int>(n % 10000));
            ASSERT_FLOAT_EQ(record.values.values[0], static_cast<float>(n % 50000));
            ASSERT_EQ(record.probe, (n / 50000) % 2 == 0 ? 1 : 3);
        }
    }
    // 0 to kReviewDetailLimit inclusive is one record more than the limit, so it is refused.
    EXPECT_FALSE(series.LoadRange({0, kReviewDetailLimit}).ok);

    // Lines added at the end leave the part read as it was; another file in
    // its place, or the file cut short, is told, not read as the old one.
    const std::string whole = ReadFile(path);
    // Bytes added at the end leave the part already read as it was, so a range in it still loads.
    WriteFile(path, whole + GeneratedLine(count));
    EXPECT_TRUE(series.LoadRange({110'000, 110'100}).ok);
    const std::string other = dir.File("other.dat");
    // A file renamed onto the path is another file, even with the same bytes; with half of them
    // too, the re-read says it has changed instead of reading it.
    for (const std::string& replacement : {whole, whole.substr(0, whole.size() / 2)}) {
        SCOPED_TRACE(replacement.size());
        WriteFile(other, replacement);
        ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
        const ReviewOpenResult changed = series.LoadRange({130'000, 130'100});
        EXPECT_FALSE(changed.ok);
        EXPECT_EQ(changed.message, "'" + path + "' has changed since it was opened.");
    }
    // The same file cut short in place is refused as well, since the part read is no longer all
    // there.
    WriteFile(path, whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(series.LoadRange({140'000, 140'100}).ok);

    // The file went away: the re-read says where and why.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    const ReviewOpenResult gone = series.LoadRange({120'000, 120'100});
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.errorNumber, ENOENT);
    EXPECT_NE(gone.message.find(path), std::string::npos);
}

// Where the log of WriteMinuteLog puts each record: record k of the n in
// minute m at m's stamp + k * 60 / n.
std::vector<ReviewSeconds> SpreadTimes(const std::vector<size_t>& perMinute) {
    std::vector<ReviewSeconds> times;
    for (size_t minute = 0; minute < perMinute.size(); ++minute) {
        const ReviewSeconds stamp =
            ToReviewSeconds({2026, static_cast<int>(1 + minute / (1440 * 28) % 12),
                             static_cast<int>(1 + minute / 1440 % 28),
                             static_cast<int>(minute / 60 % 24), static_cast<int>(minute % 60), 0});
        for (size_t k = 0; k < perMinute[minute]; ++k) {
            times.push_back(stamp +
                            static_cast<double>(k) * 60.0 / static_cast<double>(perMinute[minute]));
        }
    }
    return times;
}

// 120 records in one minute sit 0.5 s apart and the 3 in the next sit 20 s apart, so the times
// rise strictly and the last is next + 40. Within a bucket the first time is therefore also its
// earliest, and the last also its latest.
TEST(ReviewSeriesTest, RecordsOfOneMinuteAreSpreadOverItInFileOrder) {
    TempDir dir;
    const std::string path = dir.File("fast.dat");
    test::WriteMinuteLog(path, {120, 3});
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, ReviewClock(), kSeedYearPc).ok);
    ASSERT_EQ(series.Detail().size(), 123u);
    const ReviewSeconds minute = ToReviewSeconds({2026, 1, 1, 0, 0, 0});
    const ReviewSeconds next = minute + 60;
    for (size_t n = 0; n < 123; ++n) {
        SCOPED_TRACE(n);
        const ReviewRecord& record = series.Detail()[n];
        EXPECT_DOUBLE_EQ(record.time, n < 120 ? minute + 0.5 * static_cast<double>(n)
                                              : next + 20.0 * static_cast<double>(n - 120));
        // The record keeps the stamp it carries.
        EXPECT_EQ(record.stamp, n < 120 ? minute : next);
        if (n > 0) {
            EXPECT_GT(record.time, series.Detail()[n - 1].time);
        }
    }
    EXPECT_DOUBLE_EQ(series.Detail()[60].time, minute + 30);
    EXPECT_EQ(series.FirstTime(), minute);
    EXPECT_DOUBLE_EQ(series.LastTime(), next + 40);
    EXPECT_DOUBLE_EQ(series.MaxTime(), next + 40);
    for (const OverviewBucket& bucket : series.Overview()) {
        const size_t last = bucket.firstRecord + bucket.recordCount - 1;
        EXPECT_EQ(bucket.firstTime, series.Detail()[bucket.firstRecord].time);
        EXPECT_EQ(bucket.sample.time, bucket.firstTime);
        EXPECT_EQ(bucket.minTime, bucket.firstTime);
        EXPECT_EQ(bucket.lastTime, series.Detail()[last].time);
        EXPECT_EQ(bucket.maxTime, bucket.lastTime);
    }

    // The LUN-3 carries its seconds: records of one stamp stay on it.
    const ReviewSeries lun = OpenFixture("datafile/lun3_log.dat");
    for (const ReviewRecord& record : lun.Detail()) {
        EXPECT_EQ(record.time, record.stamp);
    }
}

// All four records carry 09:05, so they fall at 0, 15, 30 and 45 s. The full block lies between
// records 2 and 3, at 15 and 30. The empty block after the last record lies on it, at 45 for both
// ends. The probe change from 3 to 1 falls at record 3's time, 30.
TEST(ReviewSeriesTest, DiagnosticsAndProbeChangesWithinAMinuteFollowTheirRecords) {
    TempDir dir;
    const std::string path = dir.File("capture.dat");
    const auto line = [](int number, int probe) {
        return FormatText(
            "1\t%d\t30\t11\t09\t05\t0412\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000\t0.000"
            "\t0.500\t0.600\t1013\t%d\r\n",
            number, probe);
    };
    WriteFile(path, test::kWid7LogHeader + line(1, 3) + line(2, 3) +
                        ";Diagnostics=Start\r\n;CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA"
                        "\tmvB\tmvC\tmvD\tmvE\tATMP\r\n0512\t0634\t0255\t0400\t21.5\t0.01\t0.02"
                        "\t0.03\t0.04\t0.05\t1003\r\n;Diagnostics=End\r\n" +
                        line(3, 1) + line(4, 1) + ";Diagnostics=Start\r\n;Diagnostics=End\r\n");
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, ReviewClock(), kSeedYearPc).ok);
    ASSERT_EQ(series.RecordCount(), 4u);
    const ReviewSeconds minute = ToReviewSeconds({2026, 11, 30, 9, 5, 0});
    ASSERT_EQ(series.DiagnosticsBlocks().size(), 2u);
    EXPECT_EQ(series.DiagnosticsBlocks()[0].after, minute + 15);
    EXPECT_EQ(series.DiagnosticsBlocks()[0].before, minute + 30);
    // A block at the end lies on the last record.
    EXPECT_EQ(series.DiagnosticsBlocks()[1].after, minute + 45);
    EXPECT_EQ(series.DiagnosticsBlocks()[1].before, minute + 45);
    ASSERT_EQ(series.ProbeChanges().size(), 1u);
    EXPECT_EQ(series.ProbeChanges()[0].time, minute + 30);
}

// The minutes of 120, 3 and 3000 records put stamp groups across index steps. A range that starts
// after a group's first record must still give each record its place within the group, the same
// place the first pass gave it. The expected times come from SpreadTimes, which follows the same
// rule as the written log.
TEST(ReviewSeriesTest, ReReadRangesGiveTheFirstPassSpreadTimes) {
    TempDir dir;
    const std::string path = dir.File("big.dat");
    // One record a minute, then 120 in a minute across the index step at
    // 2048, 3 in the next, 3000 in one minute across the steps at 3072 and
    // 4096, and one a minute again beyond what is kept in memory.
    std::vector<size_t> perMinute(2000, 1);
    perMinute.push_back(120);
    perMinute.push_back(3);
    perMinute.push_back(3000);
    perMinute.resize(perMinute.size() + kReviewDetailLimit, 1);
    const std::vector<ReviewSeconds> expected = SpreadTimes(perMinute);
    test::WriteMinuteLog(path, perMinute);
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, ReviewClock(), kSeedYearPc).ok);
    ASSERT_EQ(series.RecordCount(), expected.size());
    ASSERT_FALSE(series.AllRecordsLoaded());
    for (const OverviewBucket& bucket : series.Overview()) {
        SCOPED_TRACE(bucket.firstRecord);
        const size_t last = bucket.firstRecord + bucket.recordCount - 1;
        ASSERT_EQ(bucket.firstTime, expected[bucket.firstRecord]);
        ASSERT_EQ(bucket.sample.time, expected[bucket.firstRecord]);
        ASSERT_EQ(bucket.lastTime, expected[last]);
    }

    for (const auto& [first, last] : {
             std::pair<size_t, size_t>{2010, 2050},  // group starts inside, ends after the range
             {1990, 2047},                           // next index entry is inside the group
             {2060, 2100},                           // starts at an entry inside the group
             {2115, 2125},                           // across the ends of three groups
             {3000, 3100},                           // ends inside a group two steps long
             {4100, 4200},                           // from an entry deep inside it
             {expected.size() - 5, expected.size() - 1},
         }) {
        SCOPED_TRACE(first);
        ASSERT_TRUE(series.LoadRange({first, last}).ok);
        ASSERT_EQ(series.Detail().size(), last - first + 1);
        for (size_t n = first; n <= last; ++n) {
            const ReviewRecord& record = series.Detail()[n - first];
            ASSERT_EQ(record.values.recordNo, static_cast<int>(n % 10000));
            ASSERT_EQ(record.time, expected[n]) << n;
        }
    }
    // Record 60 of the 120 sits half way through their minute.
    ASSERT_TRUE(series.LoadRange({2000, 2119}).ok);
    // Record index 2060 is number 60 of its minute's 120, so it sits 60 * 60 / 120 = 30 s after
    // its stamp.
    EXPECT_EQ(series.Detail()[60].time - series.Detail()[60].stamp, 30);
}

}  // namespace
}  // namespace harvold

namespace harvold {
namespace {

// Dump's facts without the notices (a torn end is told only by the pass that
// met it), with the overview, the index and the files as read.
std::string SeriesState(const ReviewSeries& series) {
    // Dump's text is cut down to its facts without notices, so that a pass which met a torn end
    // still compares equal to one that did not. Buckets, index entries, files and the overall
    // times are then added, which is the whole state two reads must share.
    std::string text = Dump(series);
    for (std::size_t at = text.find("notice "); at != std::string::npos;
         at = text.find("notice ", at)) {
        // The length runs through the newline, so the whole notice line goes, and the search goes
        // on from the same place.
        text.erase(at, text.find('\n', at) + 1 - at);
    }
    for (const OverviewBucket& b : series.Overview()) {
        text +=
            FormatText("bucket %zu+%zu %s..%s [%s %s] probe %d set %x sample %s |", b.firstRecord,
                       b.recordCount, TimeText(b.firstTime).c_str(), TimeText(b.lastTime).c_str(),
                       TimeText(b.minTime).c_str(), TimeText(b.maxTime).c_str(), b.probe, b.probes,
                       TimeText(b.sample.time).c_str());
        // Each bucket shows the lowest and highest value of every slot, which the overview draws
        // from.
        for (std::size_t slot = 0; slot < kValueSlotCount; ++slot) {
            text += FormatText(" %g/%g", b.min[slot], b.max[slot]);
        }
        text += "\n";
    }
    for (const ReviewIndexEntry& e : series.Index()) {
        // An index entry holds what a re-read needs to start there: the file and offset, the block
        // state, the year and the last month seen, and the record's place in its stamp group.
        text +=
            FormatText("index %zu file %d at %llu block %d year %d/%d group %zu of %zu\n", e.record,
                       e.file, static_cast<unsigned long long>(e.offset), e.blockState, e.year.year,
                       e.year.lastMonth, e.groupPosition, e.groupSize);
    }
    for (const ReviewFile& f : series.Files()) {
        text +=
            FormatText("file %s used %llu records %zu+%zu\n", f.path.c_str(),
                       static_cast<unsigned long long>(f.usedSize), f.firstRecord, f.recordCount);
    }
    text += FormatText("times %s %s %s %s all %d\n", TimeText(series.FirstTime()).c_str(),
                       TimeText(series.LastTime()).c_str(), TimeText(series.MinTime()).c_str(),
                       TimeText(series.MaxTime()).c_str(), series.AllRecordsLoaded() ? 1 : 0);
    return text;
}

// A WID-7 log with what field logs hold: one to three records a minute,
// comments, Diagnostics blocks, the probe changing every `probeRun` records,
// a decimal comma and a record that does not read. No trailer: it may go on.
std::string FieldLog(std::size_t records, std::size_t probeRun) {
    // minute advances before every third record, so a minute holds three records and the last one
    // may hold fewer. The probe is 1 or 3 and switches every probeRun records. Every seventh
    // record has a decimal comma, a comment follows when n % 97 is 5, and a Diagnostics block
    // follows every 250th record.
    std::string text = test::kWid7LogHeader;
    std::size_t minute = 0;
    for (std::size_t n = 0; n < records; ++n) {
        minute += n % 3 == 0 ? 1 : 0;
        text += FormatText(
            "01\t%04zu\t%02zu\t%02zu\t%02zu\t%02zu\t%05zu\t%s\t+21.5\t%04zu\t045.6\t078.9"
            "\t1011\t1213\t1415\t16\t17\t1013\t%02zu\r\n",
            n % 10000, 1 + minute / 1440 % 28, 1 + minute / (1440 * 28) % 12, minute / 60 % 24,
            minute % 60, n % 50000, n % 7 == 0 ? "08,5" : "08.25", n % 2000,
            1 + n / probeRun % 2 * 2);
        if (n % 97 == 5) {
            text += FormatText(";Comment=01/01/2026 00:%02zu:00\tnote %zu\r\n", n % 60, n);
        }
        if (n % 250 == 249) {
            text +=
                ";Diagnostics=Start\r\n;CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB"
                "\tmvC\tmvD\tmvE\tATMP\r\n0512\t0634\t0255\t0400\t21.5\t0.01\t0.02\t0.03"
                "\t0.04\t0.05\t1003\r\n;Diagnostics=End\r\n";
        }
        // Record 333 is followed by a line with "abc" in a number field: the one record in the log
        // that does not read.
        if (n == 333) {
            text +=
                "01\t0001\t01\t01\t00\t00\tabc\t08.5\t+21.5\t0001\t045.6\t078.9\t1011\t1213"
                "\t1415\t16\t17\t1013\t01\r\n";
        }
    }
    return text;
}

// Empty when the two states agree, else their first lines that differ.
std::string FirstDifference(const std::string& got, const std::string& expected) {
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
        ++at;
    }
    if (at == got.size() && at == expected.size()) {
        return std::string();
    }
    const auto lineAt = [at](const std::string& text) {
        // Searching back from at - 1 finds the newline that ends the line before, even when the
        // difference is the first character of its line. For "a\nbc" against "a\nbd", at is 3 and
        // both lines start at 2. When one text ends first, the line runs to the end of that text.
        const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
        return text.substr(from, text.find('\n', from) - from);
    };
    return "got '" + lineAt(got) + "', expected '" + lineAt(expected) + "'";
}

// A failed open is reported through EXPECT, but the series is still returned, so the caller's
// comparisons still run and show what differs.
ReviewSeries OpenWith(const std::string& path, std::uint64_t workerBytes, bool chain = false) {
    ReviewSeries series;
    series.SetWorkerBytes(workerBytes);
    const ReviewOpenResult result = chain ? series.OpenChain(path, ReviewClock(), kSeedYearPc)
                                          : series.Open(path, ReviewClock(), kSeedYearPc);
    EXPECT_TRUE(result.ok) << result.message;
    return series;
}

// 0 always hands the parsing to the second thread and the maximum never does. Each file must give
// the same state and the same notices both ways; the notices are compared on their own because
// SeriesState drops them.
TEST(ReviewSeriesTest, ASecondThreadParsingGivesTheSameSeries) {
    constexpr std::uint64_t kAlways = 0;
    constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
    TempDir dir;
    // The large log goes over kReviewDetailLimit, so the overview and index are compared too. The
    // torn copy loses its last 20 bytes, which ends it within a line.
    const std::string whole = FieldLog(kReviewDetailLimit + 20'000, 3);
    const std::string big = dir.File("big.dat");
    const std::string small = dir.File("small.dat");
    const std::string torn = dir.File("torn.dat");
    WriteFile(big, whole);
    const std::string smallLog = FieldLog(5000, 300);
    WriteFile(small, smallLog);
    WriteFile(torn, smallLog.substr(0, smallLog.size() - 20));
    std::vector<std::string> paths{big, small, torn};
    for (const char* fixture :
         {"export/kolva3_transfer.dat", "datafile/mab6_log.dat", "export/wid7_capture_diag.dat",
          "datafile/voq_log.dat", "datafile/lun3_log.dat", "datafile/dyk2_transfer.dat",
          "review/wid7_capture_minutes.dat"}) {
        paths.push_back(DataPath(fixture));
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const ReviewSeries relayed = OpenWith(path, kAlways);
        const ReviewSeries direct = OpenWith(path, kNever);
        ASSERT_GT(direct.RecordCount(), 0u);
        EXPECT_EQ(FirstDifference(SeriesState(relayed), SeriesState(direct)), "");
        EXPECT_EQ(relayed.Notices(), direct.Notices());
    }
    const std::string run = DataPath("review/run.dat");
    EXPECT_EQ(FirstDifference(SeriesState(OpenWith(run, kAlways, true)),
                              SeriesState(OpenWith(run, kNever, true))),
              "");
    // The big log is cut in the middle of a stamp group at the 1024-record
    // index steps, and holds one record that does not read.
    EXPECT_EQ(OpenWith(big, kAlways).UnreadableRecords(), 1u);
}

// Each step writes a longer prefix and reads only what was added. The growth is Same when the cut
// did not move and Grew otherwise, and the records added must match. The state must always equal a
// fresh open of the same bytes.
TEST(ReviewSeriesTest, AFollowedLogReadsOnlyWhatWasAddedAndEndsAsAWholeRead) {
    TempDir dir;
    const std::string path = dir.File("growing.dat");
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large);
        const std::string whole = FieldLog(large ? kReviewDetailLimit + 30'000 : 1200, 7);
        // Cuts within a line, within a stamp group, within a Diagnostics
        // block and at a line end; one look finds nothing new. The large log
        // passes from every record in memory to the overview.
        std::vector<std::size_t> cuts{whole.size() * 4 / 5};
        if (!large) {
            // The cut falls just after the CR LF before record 10's line, which is a line end. The
            // quarter cuts fall within lines and stamp groups.
            cuts = {whole.find("\r\n01\t0010") + 2};
            for (const std::size_t part : {5, 4, 3, 2}) {
                cuts.push_back(whole.size() / part);
            }
            // Seven bytes into a ";CO2Z" line is inside a Diagnostics block. The next cut is the
            // same, so that look finds nothing new.
            cuts.push_back(whole.find(";CO2Z", cuts.back()) + 7);
            cuts.push_back(cuts.back());
        }
        // Three bytes short of the end stops inside the last record's line; the final cut
        // completes it.
        cuts.push_back(whole.size() - 3);
        cuts.push_back(whole.size());
        WriteFile(path, whole.substr(0, cuts.front()));
        ReviewSeries followed = OpenWith(path, kReviewWorkerBytes);
        for (std::size_t step = 1; step < cuts.size(); ++step) {
            SCOPED_TRACE(cuts[step]);
            WriteFile(path, whole.substr(0, cuts[step]));
            const std::size_t before = followed.RecordCount();
            const ReviewAppendResult grown = followed.ReadAppended();
            EXPECT_EQ(grown.growth,
                      cuts[step] == cuts[step - 1] ? ReviewGrowth::Same : ReviewGrowth::Grew);
            EXPECT_EQ(grown.records, followed.RecordCount() - before);
            ASSERT_EQ(FirstDifference(SeriesState(followed),
                                      SeriesState(OpenWith(path, kReviewWorkerBytes))),
                      "");
        }
        // A zoomed range of the part added re-reads as the first pass saw it.
        if (!followed.AllRecordsLoaded()) {
            const std::size_t last = followed.RecordCount() - 1;
            // The last 2001 records include the part added after the first open; the last one must
            // carry its own record number.
            ASSERT_TRUE(followed.LoadRange({last - 2000, last}).ok);
            EXPECT_EQ(followed.Detail().back().values.recordNo, static_cast<int>(last % 10000));
        }
    }
}

// Each followed log is first opened at half its length, then replaced by rename, cut to a quarter
// in place, or removed. Each ReadAppended answers Changed, and a replaced file leaves the state
// that was already read untouched.
TEST(ReviewSeriesTest, AFollowedLogReplacedCutShortOrGoneIsToldNotRead) {
    TempDir dir;
    const std::string path = dir.File("growing.dat");
    const std::string whole = FieldLog(600, 50);
    const std::string other = dir.File("other.dat");
    const auto follow = [&] {
        WriteFile(path, whole.substr(0, whole.size() / 2));
        ReviewSeries series = OpenWith(path, kReviewWorkerBytes);
        return series;
    };
    const std::string changed = "'" + path + "' has changed since it was opened.";
    {
        ReviewSeries series = follow();
        const std::string before = SeriesState(series);
        WriteFile(other, whole);
        ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
        const ReviewAppendResult result = series.ReadAppended();
        EXPECT_EQ(result.growth, ReviewGrowth::Changed);
        EXPECT_EQ(result.message, changed);
        EXPECT_EQ(FirstDifference(SeriesState(series), before), "") << "what was read stays";
    }
    {
        ReviewSeries series = follow();
        WriteFile(path, whole.substr(0, whole.size() / 4));
        const ReviewAppendResult result = series.ReadAppended();
        EXPECT_EQ(result.growth, ReviewGrowth::Changed);
        EXPECT_EQ(result.message, changed);
    }
    {
        ReviewSeries series = follow();
        ASSERT_EQ(std::remove(path.c_str()), 0);
        const ReviewAppendResult result = series.ReadAppended();
        EXPECT_EQ(result.growth, ReviewGrowth::Changed);
        EXPECT_EQ(result.errorNumber, ENOENT);
        EXPECT_NE(result.message.find(path), std::string::npos);
    }
}

}  // namespace
}  // namespace harvold
