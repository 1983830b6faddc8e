/*
 * Tests that a capture-all log, once a file reaches kLinesPerFile lines, goes on in a new
 * .dat/.org pair named from the original plus "@" and the clock's time. Each old file ends with a
 * RecordingContinuesIn line and each new one starts with a RecordingContinuedFrom line, so the
 * pieces chain together. The tests also check that a diagnostics block open at the split is closed
 * and reopened, that auto and manual logs never split, and that a name the continuation cannot use
 * ends the log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "connection/engine_fixture.h"
#include "datafile/data_file_lines.h"
#include "datafile/raw_copy.h"

namespace harvold::testing {
namespace {

// Written out rather than taken from the engine, so a changed limit shows here.
constexpr int kLinesPerFile = 18000;

// The helpers feed records and count the files left in the test directory.
class ContinuationTest : public EngineTest {
  protected:
    const std::string record = "M" + kWid7Body;
    // A raw diagnostics line. In the .dat it becomes diagnosticsBlock: a start marker, a
    // tab-separated heading and the values. It is not counted as a stored record.
    const std::string diagnostics = " D,1,2,3,4,5,6,7,8,9,10,11";
    const std::string diagnosticsBlock =
        ";Diagnostics=Start\r\n;CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC\tmvD\tmvE"
        "\tATMP\r\n1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\r\n";

    // All records go in one Feed call, each ended by CR.
    void Records(int count) {
        std::string stream;
        for (int i = 0; i < count; ++i) {
            stream += record + "\r";
        }
        Feed(stream);
    }
    // Only .dat and .org entries are counted, so three pairs give 6.
    int DataFiles() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string extension = entry.path().extension().string();
            count += extension == ".dat" || extension == ".org" ? 1 : 0;
        }
        return count;
    }
    std::string RecordLines(int count) const {
        std::string lines;
        for (int i = 0; i < count; ++i) {
            lines += kWid7Converted + "\r\n";
        }
        return lines;
    }
};

// The 18000th line, a diagnostics line, moves the log on to a new pair of
// files; the diagnostics block is closed in the old file and opened again in
// the new one.
TEST_F(ContinuationTest, FullFileContinuesInANewPair) {
    // The second argument turns on the .org raw copy, as the empty-org cases below show.
    Apply(kWid7, true);
    StartLog(LoggingOption::CaptureAll);
    Records(kLinesPerFile - 1);
    // The clock is set just before the line that fills the file, so the new name carries 14:30:07.
    clock.Set(LocalDateTime{2026, 12, 5, 14, 30, 7, 0});
    Feed(diagnostics + "\r");
    EXPECT_EQ(engine->State().recordCount, 0);
    // The second diagnostics line reopens its block in the new file. The closing line there
    // reports 2, counting it and the record.
    Feed(diagnostics + "\r" + record + "\r");
    Stop();

    // Date and time from LocalDateTime{2026, 12, 5, 14, 30, 7} give day 05, month 12, year 2026,
    // then 14, 30, 07: "@05122026_143007".
    const std::string nextDat = Path("run@05122026_143007.dat");
    const std::string nextOrg = Path("run@05122026_143007.org");
    EXPECT_EQ(Dat(), FileHeader(kWid7, ConnectionMode::Log) + RecordLines(kLinesPerFile - 1) +
                         diagnosticsBlock + ";Diagnostics=End\r\n;RecordingContinuesIn=" + nextDat +
                         "\r\n");
    EXPECT_EQ(ReadFile(nextDat), ";RecordingContinuedFrom=" + Path("run.dat") + "\r\n" +
                                     FileHeader(kWid7, ConnectionMode::Log) + diagnosticsBlock +
                                     ";Diagnostics=End\r\n" + kWid7Converted +
                                     "\r\n;Logging Stopped after 2 record(s)\r\n");
    const std::string oldOrg = Org();
    EXPECT_TRUE(oldOrg.ends_with(record + "\r\n" + diagnostics +
                                 "\r\n;RecordingContinuesIn=" + nextOrg + "\r\n"));
    EXPECT_EQ(ReadFile(nextOrg), ";RecordingContinuedFrom=" + Path("run.org") +
                                     "\r\n;WID-7 Raw Data\r\n" + diagnostics + "\r\n" + record +
                                     "\r\n;Logging Stopped after 2 record(s)\r\n");
}

// A second full file continues again: the name comes from the original file
// with the new time, and the new file names the one before it.
TEST_F(ContinuationTest, SecondContinuationIsNamedFromTheOriginal) {
    Apply(kWid7, true);
    StartLog(LoggingOption::CaptureAll);
    // Set before the first 18000 records, so the first split is stamped 14:30:07. The second clock
    // value stamps the second split.
    clock.Set(LocalDateTime{2026, 12, 5, 14, 30, 7, 0});
    Records(kLinesPerFile);
    clock.Set(LocalDateTime{2026, 12, 5, 18, 45, 9, 0});
    Records(kLinesPerFile);
    Records(1);
    Stop();

    const std::string firstDat = Path("run@05122026_143007.dat");
    const std::string firstOrg = Path("run@05122026_143007.org");
    // The second continuation is still built from "run" with its own time. It is not built from
    // the first continuation's name.
    const std::string secondDat = Path("run@05122026_184509.dat");
    const std::string secondOrg = Path("run@05122026_184509.org");
    EXPECT_EQ(Dat(), FileHeader(kWid7, ConnectionMode::Log) + RecordLines(kLinesPerFile) +
                         ";RecordingContinuesIn=" + firstDat + "\r\n");
    EXPECT_EQ(ReadFile(firstDat), ";RecordingContinuedFrom=" + Path("run.dat") + "\r\n" +
                                      FileHeader(kWid7, ConnectionMode::Log) +
                                      RecordLines(kLinesPerFile) +
                                      ";RecordingContinuesIn=" + secondDat + "\r\n");
    EXPECT_EQ(ReadFile(secondDat), ";RecordingContinuedFrom=" + firstDat + "\r\n" +
                                       FileHeader(kWid7, ConnectionMode::Log) + RecordLines(1) +
                                       ";Logging Stopped after 1 record(s)\r\n");
    EXPECT_TRUE(
        ReadFile(firstOrg).ends_with(record + "\r\n;RecordingContinuesIn=" + secondOrg + "\r\n"));
    EXPECT_EQ(ReadFile(secondOrg), ";RecordingContinuedFrom=" + firstOrg +
                                       "\r\n;WID-7 Raw Data\r\n" + record +
                                       "\r\n;Logging Stopped after 1 record(s)\r\n");
    EXPECT_EQ(DataFiles(), 6);
}

// Only a capture-all log is split; the others keep one file however long.
TEST_F(ContinuationTest, AutoAndManualLogsDoNotContinue) {
    // Each record gets its own 60 s advance, because an auto log stores only when a record is due
    // and a manual log only after a press. 18001 records pass one file's limit without a split.
    for (const LoggingOption option : {LoggingOption::AutoLogging, LoggingOption::ManualLogging}) {
        SCOPED_TRACE(option == LoggingOption::AutoLogging ? "auto" : "manual");
        host = ScriptedHost();
        std::filesystem::remove(Path("run.dat"));
        std::filesystem::remove(Path("run.org"));
        Apply(kWid7, true);
        StartLog(option);
        // One record per pass, as each needs its own due time or press.
        for (int i = 0; i <= kLinesPerFile; ++i) {
            clock.AdvanceSeconds(60);
            if (option == LoggingOption::ManualLogging) {
                engine->RequestRecord();
            }
            Feed(record + "\r");
        }
        EXPECT_TRUE(engine->ConnectionRunning());
        EXPECT_EQ(engine->State().recordCount, kLinesPerFile + 1);
        Stop();
        EXPECT_EQ(Dat(), FileHeader(kWid7, ConnectionMode::Log) + RecordLines(kLinesPerFile + 1) +
                             ";Logging Stopped after 18001 record(s)\r\n");
        EXPECT_EQ(DataFiles(), 2);  // run.dat and run.org, no continuation
    }
}

// message is the single expected message box, and empty means none. continues says whether the log
// survives its first full file.
struct NamingCase {
    const char* name;
    std::string dat;
    std::string org;  // empty: no raw copy
    std::string message;
    bool continues;
};

// Names are checked only when a continuation is needed. Every case starts logging fine and fails,
// if at all, after kLinesPerFile records.
TEST_F(ContinuationTest, UnusableNamesEndTheLog) {
    // Lengths count the whole path, as typed.
    const std::string prefix = dir + "/";
    // Both lengths include the directory and ".dat". A 244-character name continues, while one of
    // 245 ends the log with the message below.
    const std::string name244 = prefix + std::string(244 - prefix.size() - 4, 'a') + ".dat";
    const std::string name245 = prefix + std::string(245 - prefix.size() - 4, 'b') + ".dat";
    ASSERT_EQ(name244.size(), 244u);
    // This file already holds the continuation name "taken.dat" would get at the fixture's clock
    // time. That ends the log without a message box.
    WriteFile(Path("taken@05122026_143000.dat"), "");
    const NamingCase cases[] = {
        {"upper-case extension", Path("run.DAT"), "", "Invalid Capture filename", false},
        {"raw copy upper-case", Path("run.dat"), Path("copy.ORG"), "Invalid Capture filename (org)",
         false},
        {"244 characters", name244, "", "", true},
        {"245 characters", name245, "", "Length of filename to long", false},
        {"name taken", Path("taken.dat"), "", "", false},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.name);
        host = ScriptedHost();
        Apply(kWid7, !c.org.empty());
        host.loggingOption = LoggingOption::CaptureAll;
        host.saveFiles = {c.dat, c.org};
        engine->StartLog();
        ASSERT_TRUE(engine->ConnectionRunning());
        Records(kLinesPerFile);
        if (c.continues) {
            EXPECT_TRUE(engine->ConnectionRunning());
            EXPECT_TRUE(host.messageBoxes.empty());
            Stop();
            continue;
        }
        EXPECT_FALSE(engine->Connected());
        EXPECT_EQ(engine->State().result, ConnectionResult::CaptureNameFailed);
        EXPECT_EQ(host.messageBoxes, c.message.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.message});
        // The old file keeps its last record line, then closes with the error form of the stop
        // line.
        EXPECT_TRUE(ReadFile(c.dat).ends_with(RecordLines(1) + ";Logging Stopped [Error]\r\n"));
    }
}

}  // namespace
}  // namespace harvold::testing
