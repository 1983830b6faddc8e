#include "review/review_series.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/text_format.h"
#include "export/data_file_reader.h"
#include "review_test_util.h"
#include "support/temp_dir.h"

namespace harvold {
namespace {

using test::TempDir;

using test::DataPath;
using test::OpenFixture;
using test::ReadBytes;
using test::ReviewClock;
using test::WriteBytes;

std::string Slots(const RecordValues& values) {
    std::string text;
    for (float value : values.values) {
        text += FormatText(" %g", static_cast<double>(value));
    }
    return text;
}

// Everything the review reads from a file, one fact per line.
std::string Dump(const ReviewSeries& series) {
    std::string text =
        FormatText("instrument %d logging %d records %zu unreadable %zu\n", series.Instrument(),
                   series.LoggingType(), series.RecordCount(), series.UnreadableRecords());
    for (const ReviewRecord& record : series.Detail()) {
        const RecordValues& v = record.values;
        text += FormatText("record %s probe %d C %d P %d [%d] %02d/%02d %02d:%02d:%02d |",
                           FormatFullTime(record.time).c_str(), record.probe, v.channel, v.plot,
                           v.recordNo, v.day, v.month, v.hour, v.minute, v.second);
        text += Slots(v) + "\n";
    }
    for (const CommentMark& mark : series.Comments()) {
        text += "comment " + FormatFullTime(mark.time) + " '" + mark.text + "'\n";
    }
    for (const DiagnosticsBlock& block : series.DiagnosticsBlocks()) {
        text += FormatText("diagnostics %s .. %s lines %d\n", FormatFullTime(block.after).c_str(),
                           FormatFullTime(block.before).c_str(), block.lines);
    }
    for (const ProbeChange& change : series.ProbeChanges()) {
        text += FormatText("probe change at record %zu %s from %d to %d\n", change.record,
                           FormatFullTime(change.time).c_str(), change.fromProbe, change.toProbe);
    }
    for (const std::string& notice : series.Notices()) {
        text += "notice " + notice + "\n";
    }
    return text;
}

// Set HARVOLD_UPDATE_GOLDEN=1 to rewrite the golden files from the current output.
TEST(ReviewSeriesTest, ParsedSeriesOfEveryModelMatchesGolden) {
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
    };
    const bool update = std::getenv("HARVOLD_UPDATE_GOLDEN") != nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string dump = Dump(OpenFixture(c.fixture));
        const std::string golden = DataPath(std::string("review/golden/") + c.golden);
        if (update) {
            WriteBytes(golden, dump);
        }
        EXPECT_EQ(dump, ReadBytes(golden));
    }
}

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

TEST(ReviewSeriesTest, FileYearSeedsFromTheFileUnlessThePcYearIsAsked) {
    TempDir dir;
    const std::string path = dir.File("a.dat");
    WriteBytes(path, ReadBytes(DataPath("datafile/wid7_log.dat")));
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

TEST(ReviewSeriesTest, Lun3RecordsCarryTheirSeconds) {
    const ReviewSeries series = OpenFixture("datafile/lun3_log.dat");
    ASSERT_EQ(series.RecordCount(), 1u);
    EXPECT_EQ(FormatFullTime(series.FirstTime()), "05/12/2026 14:30:07");
    EXPECT_FLOAT_EQ(series.Detail()[0].values.values[14], 1009.0f);
}

TEST(ReviewSeriesTest, TornLastLineIsLeftOutWithANotice) {
    TempDir dir;
    const std::string whole = ReadBytes(DataPath("datafile/wid7_log.dat"));
    // Cut inside the trailer and inside the second record.
    const size_t trailer = whole.find(";Logging");
    const size_t secondRecord = whole.find("01\t0413");
    for (size_t cut : {trailer + 5, secondRecord + 20}) {
        SCOPED_TRACE(cut);
        const std::string path = dir.File("torn.dat");
        WriteBytes(path, whole.substr(0, cut));
        ReviewSeries series;
        const ReviewOpenResult result = series.Open(path, ReviewClock(), kSeedYearPc);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.status, kReaderOk);
        EXPECT_EQ(series.RecordCount(), cut > trailer ? 2u : 1u);
        ASSERT_EQ(series.Notices().size(), 1u);
        EXPECT_NE(series.Notices()[0].find("is incomplete"), std::string::npos);
        EXPECT_NE(series.Notices()[0].find(path), std::string::npos);
        EXPECT_EQ(series.Files()[0].usedSize, cut > trailer ? trailer : secondRecord);
        // Reviewing never writes.
        EXPECT_EQ(ReadBytes(path), whole.substr(0, cut));
    }
}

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
        WriteBytes(path, c.text);
        ReviewSeries series;
        const ReviewOpenResult result = series.Open(path, ReviewClock());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
        EXPECT_NE(result.message.find(c.quoted), std::string::npos) << result.message;
        EXPECT_EQ(series.RecordCount(), 0u);
    }
    ReviewSeries series;
    const ReviewOpenResult missing = series.Open(dir.File("none.dat"), ReviewClock());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.errorNumber, ENOENT);
    EXPECT_NE(missing.message.find(std::strerror(ENOENT)), std::string::npos);
}

TEST(ReviewSeriesTest, OddLastLineOpensWithNoticeButALineAfterTheTrailerIsRefused) {
    TempDir dir;
    const std::string whole = ReadBytes(DataPath("datafile/wid7_log.dat"));
    const std::string path = dir.File("odd.dat");
    // As the export: an error on the very last line still lets the file through.
    WriteBytes(path, whole.substr(0, whole.find(";Logging")) + ";Odd line\r\n");
    ReviewSeries series;
    ReviewOpenResult result = series.Open(path, ReviewClock(), kSeedYearPc);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.status, kReaderLineError);
    EXPECT_EQ(series.RecordCount(), 2u);
    ASSERT_EQ(series.Notices().size(), 1u);
    EXPECT_NE(series.Notices()[0].find("Line 7, Error = 0"), std::string::npos)
        << series.Notices()[0];

    WriteBytes(path, whole + ";Odd line\r\n");
    result = series.Open(path, ReviewClock(), kSeedYearPc);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, kReaderOk);
    EXPECT_NE(result.message.find("Line 7 = ';Logging Stopped after 2 record(s)' is not the last"),
              std::string::npos)
        << result.message;
}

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

TEST(ReviewSeriesTest, ChainStopsAtAMissingOrForeignFile) {
    TempDir dir;
    const std::string run = ReadBytes(DataPath("review/run.dat"));
    WriteBytes(dir.File("run.dat"), run);
    ReviewSeries series;
    ASSERT_TRUE(series.OpenChain(dir.File("run.dat"), ReviewClock(), kSeedYearPc).ok);
    EXPECT_EQ(series.RecordCount(), 2u);
    ASSERT_EQ(series.Notices().size(), 1u);
    EXPECT_NE(series.Notices()[0].find("run@05122026_143007.dat"), std::string::npos);

    WriteBytes(dir.File("run@05122026_143007.dat"), ReadBytes(DataPath("datafile/lun3_log.dat")));
    ASSERT_TRUE(series.OpenChain(dir.File("run.dat"), ReviewClock(), kSeedYearPc).ok);
    EXPECT_EQ(series.Files().size(), 1u);
    EXPECT_EQ(series.RecordCount(), 2u);
    EXPECT_EQ(series.Detail().size(), 2u);
    EXPECT_EQ(series.Overview().back().firstRecord + series.Overview().back().recordCount, 2u);
    ASSERT_EQ(series.Notices().size(), 1u);
    EXPECT_NE(series.Notices()[0].find("LUN-3"), std::string::npos);

    // A file that names itself as its continuation does not loop.
    WriteBytes(dir.File("run@05122026_143007.dat"), ReadBytes(DataPath("review/run.dat")));
    ASSERT_TRUE(series.OpenChain(dir.File("run.dat"), ReviewClock(), kSeedYearPc).ok);
    EXPECT_EQ(series.Files().size(), 2u);
    EXPECT_EQ(series.Notices().size(), 1u);
}

TEST(ReviewSeriesTest, LogWithoutRecordsOpensEmpty) {
    TempDir dir;
    const std::string path = dir.File("empty.dat");
    const std::string whole = ReadBytes(DataPath("datafile/wid7_log.dat"));
    WriteBytes(path, whole.substr(0, whole.find("01\t0412")) + ";Logging Stopped [Error]\r\n");
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, ReviewClock(), kSeedYearPc).ok);
    EXPECT_EQ(series.Instrument(), kWid7);
    EXPECT_EQ(series.RecordCount(), 0u);
    EXPECT_TRUE(series.Overview().empty());
    EXPECT_TRUE(series.Notices().empty());
}

TEST(ReviewSeriesTest, ProgressSeesTheFileAndCanCancel) {
    TempDir dir;
    const std::string path = dir.File("long.dat");
    std::string text = ReadBytes(DataPath("datafile/wid7_log.dat"));
    const size_t recordsStart = text.find("01\t0412");
    const std::string record = text.substr(recordsStart, text.find("01\t0413") - recordsStart);
    std::string records;
    for (int i = 0; i < 3 * kReviewProgressLines; ++i) {
        records += record;
    }
    text.insert(recordsStart, records);
    WriteBytes(path, text);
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
    const ReviewOpenResult cancelled = series.Open(
        path, ReviewClock(), kSeedYearPc, [](std::uint64_t, std::uint64_t) { return false; });
    EXPECT_FALSE(cancelled.ok);
    EXPECT_NE(cancelled.message.find("cancelled"), std::string::npos);
    EXPECT_EQ(series.RecordCount(), 0u);
}

TEST(ReviewSeriesTest, CommentLinesAreUnescapedAsWritten) {
    const struct {
        const char* line;
        bool ok;
        const char* text;
    } cases[] = {
        {";Comment=05/12/2026 10:46:09\tleaf 3\\tshaded\\nsee \\\\notes", true,
         "leaf 3\tshaded\nsee \\notes"},
        {";Comment=05/12/2026 10:46:09\t", true, ""},
        {";Comment=05/12/2026 10:46\tshort stamp", false, ""},
        {";Comment=xx/12/2026 10:46:09\tbad", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CommentMark mark;
        ASSERT_EQ(ParseCommentLine(c.line, mark), c.ok);
        if (c.ok) {
            EXPECT_EQ(mark.text, c.text);
            EXPECT_EQ(FormatFullTime(mark.time), "05/12/2026 10:46:09");
        }
    }
}

TEST(ReviewSeriesTest, ContinuationTargetIsLookedForBesideTheFile) {
    EXPECT_EQ(ContinuationBeside("C:\\data\\run@1.dat", "/home/a"), "/home/a/run@1.dat");
    EXPECT_EQ(ContinuationBeside("/old/place/run@1.dat", "/home/a"), "/home/a/run@1.dat");
    EXPECT_EQ(ContinuationBeside("run@1.dat", ""), "run@1.dat");
    EXPECT_EQ(ContinuationBeside("C:\\data\\", "/home/a"), "");
}

// A WID-7 log line whose values follow from its number, so any record can
// be checked after a re-read.
std::string GeneratedLine(size_t n) {
    const size_t minutes = n;
    const int probe = (n / 50000) % 2 == 0 ? 1 : 3;
    return FormatText(
        "01\t%04zu\t%02zu\t%02zu\t%02zu\t%02zu\t%05zu\t08.5\t+21.5\t0123\t045.6\t078.9"
        "\t1011\t1213\t1415\t16\t17\t1013\t%02d\r\n",
        n % 10000, 1 + minutes / 1440 % 28, 1 + minutes / (1440 * 28) % 12, minutes / 60 % 24,
        minutes % 60, n % 50000, probe);
}

TEST(ReviewSeriesTest, LargeFileKeepsAnOverviewAndReReadsZoomedRanges) {
    TempDir dir;
    const std::string path = dir.File("big.dat");
    const size_t count = kReviewDetailLimit + 50'000;
    {
        std::string text =
            ";Logged WID-7 Data\r\n;SoftwareVersion=1.05\r\n"
            ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B"
            "\tInput C\tInput D\tInput E\tInput F\tInput G\tInput H\tATMP\tProbe Type\r\n";
        for (size_t n = 0; n < count; ++n) {
            text += GeneratedLine(n);
            if (n == 70'000) {
                text += ";Comment=01/01/2026 00:00:00\tmid-run\r\n";
            }
        }
        WriteBytes(path, text);
    }
    ReviewSeries series;
    ASSERT_TRUE(series.Open(path, ReviewClock(), kSeedYearPc).ok);
    EXPECT_EQ(series.RecordCount(), count);
    EXPECT_FALSE(series.AllRecordsLoaded());
    EXPECT_TRUE(series.Detail().empty());
    EXPECT_LE(series.Overview().size(), 2 * kReviewOverviewBuckets);
    EXPECT_GE(series.Overview().size(), kReviewOverviewBuckets / 2);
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
    EXPECT_FALSE(series.LoadRange({0, kReviewDetailLimit}).ok);

    // The file went away: the re-read says where and why.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    const ReviewOpenResult gone = series.LoadRange({120'000, 120'100});
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.errorNumber, ENOENT);
    EXPECT_NE(gone.message.find(path), std::string::npos);
}

}  // namespace
}  // namespace harvold
