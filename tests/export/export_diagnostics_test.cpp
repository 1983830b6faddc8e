// Capture-all logs hold Diagnostics blocks among the records. Their lines
// have the eleven diagnostics fields, not a record's layout: the export
// writes each block as a small table of its own and goes on.

#include <gtest/gtest.h>

#include <string>

#include "common/clock.h"
#include "datafile/data_file_reader.h"
#include "export/export_formatter.h"
#include "export/export_pass.h"
#include "export_test_util.h"
#include "settings/export_settings.h"

namespace harvold {
namespace {

using test::Lines;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const std::string kDiagnosticsColumns =
    "CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC\tmvD\tmvE\tATMP";
const std::string kDiagnostics1 =
    "0512\t0634\t0255\t0400\t21.5\t0.01\t0.02\t0.03\t0.04\t0.05\t1003";
const std::string kDiagnostics2 =
    "0513\t0635\t0256\t0401\t21.6\t0.11\t0.12\t0.13\t0.14\t0.15\t1004";

// A log that ends one block, opens another across a month change (the year
// must not move with it) and ends inside the second block.
std::string CaptureAllLog(const std::string& header, const std::string& columns,
                          const std::string& december, const std::string& january) {
    return Lines({header, ";SoftwareVersion=1.05", columns, december, ";Diagnostics=Start",
                  ";" + kDiagnosticsColumns, kDiagnostics1, kDiagnostics2, ";Diagnostics=End",
                  january, ";Diagnostics=Start", ";" + kDiagnosticsColumns, kDiagnostics1,
                  ";Diagnostics=End", ";Logging Stopped after 6 record(s)"});
}

struct ModelCase {
    const char* name;
    std::string source;
    std::string expected;  // with default options, year seeded 2006
};

TEST(ExportDiagnosticsTest, BlocksBecomeTablesOfTheirOwnAndThePassGoesOn) {
    const std::string wid7Dec =
        "1\t1\t31\t12\t09\t05\t0412\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000\t0.000\t0.500\t"
        "0.600\t1013\t3";
    const std::string wid7Jan =
        "1\t2\t01\t01\t09\t10\t0413\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000\t0.000\t0.500\t"
        "0.600\t1013\t3";
    const std::string dyk2Dec =
        "01\t0001\t31\t12\t11\t20\t00390\t01.2\t+23.5\t0850\t101.2\t024.3\t100.9\t025.0\t0180\t00\t"
        "00\t1010\t07";
    const std::string dyk2Jan =
        "01\t0002\t01\t01\t11\t30\t00391\t01.3\t+23.6\t0860\t101.1\t024.4\t100.8\t025.1\t0181\t00\t"
        "00\t1010\t07";
    const std::string mab6Dec =
        "1\t42\t0001\t31\t12\t12\t00\t0401\t1003\t25.5\t0.10\t0.20\t0.30\t0.40\t0.50\t1003\t00";
    const std::string mab6Jan =
        "1\t42\t0002\t01\t01\t12\t01\t0402\t1003\t25.6\t0.11\t0.21\t0.31\t0.41\t0.51\t1003\t00";
    const std::string table =
        kDiagnosticsColumns + "\r\n" + kDiagnostics1 + "\r\n" + kDiagnostics2 + "\r\n";
    const std::string shortTable = kDiagnosticsColumns + "\r\n" + kDiagnostics1 + "\r\n";
    const ModelCase cases[] = {
        {"WID-7", CaptureAllLog(";Logged WID-7 Data", test::kWid7Columns, wid7Dec, wid7Jan),
         "Date\tPlot\tRecNo\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput C\tInput D\tInput "
         "E\tInput F\tATMP\tProbe Type\r\n"
         "31/12/2006 09:05:00\t1\t1\t0412\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000\t0.000\t"
         "1013\t3\r\n\r\n" +
             table +
             "\r\n01/01/2007 09:10:00\t1\t2\t0413\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000\t"
             "0.000\t1013\t3\r\n\r\n" +
             shortTable + "\r\n"},
        {"DYK-2",
         CaptureAllLog(";Logged DYK-2 Data",
                       ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tEvap\tRHT\tPAR\tmbIn\tTemp\t"
                       "mbOut\tFlow\tGs\tInput G\tInput H\tATMP\tProbe Type",
                       dyk2Dec, dyk2Jan),
         "Date\tPlot\tRecNo\tCO2 Ref\tEvap\tRHT\tPAR\tmbIn\tTemp\tmbOut\tFlow\tGs\tATMP\tProbe "
         "Type\r\n"
         "31/12/2006 11:20:00\t01\t0001\t00390\t01.2\t+23.5\t0850\t101.2\t024.3\t100.9\t025.0\t"
         "0180\t1010\t07\r\n\r\n" +
             table +
             "\r\n01/01/2007 11:30:00\t01\t0002\t00391\t01.3\t+23.6\t0860\t101.1\t024.4\t100.8\t"
             "025.1\t0181\t1010\t07\r\n\r\n" +
             shortTable + "\r\n"},
        {"MAB-6",
         CaptureAllLog(
             ";Logged MAB-6 Data",
             ";Channel\tMAB ID\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tAnT\tInput "
             "1\tInput 2\tInput 3\tInput 4\tInput 5\tATMP\tECode",
             mab6Dec, mab6Jan),
         "Date\tChannel\tMAB ID\tRecNo\tCO2 Ref\tmb Ref\tAnT\tInput 1\tInput 2\tInput 3\tInput "
         "4\tInput 5\tATMP\tECode\r\n"
         "31/12/2006 12:00:00\t1\t42\t0001\t0401\t1003\t25.5\t0.10\t0.20\t0.30\t0.40\t0.50\t1003\t"
         "00\r\n\r\n" +
             table +
             "\r\n01/01/2007 12:01:00\t1\t42\t0002\t0402\t1003\t25.6\t0.11\t0.21\t0.31\t0.41\t"
             "0.51\t1003\t00\r\n\r\n" +
             shortTable + "\r\n"},
    };
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    ExportSettings settings;
    settings.seedYear = kSeedYearPc;
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = dir.File("log.dat");
        WriteFile(source, c.source);
        DataFileReader reader;
        ExportPass pass(reader);
        ASSERT_EQ(reader.Open(source), 1);
        ASSERT_EQ(reader.Prescan(nullptr), 1) << reader.Summary();
        test::ProgressRecorder progress;
        EXPECT_EQ(pass.Run(dir.File("log.tab"), &progress, ExportOptions::From(settings), clock), 1)
            << pass.Failure(dir.File("log.tab"));
        EXPECT_EQ(ReadFile(dir.File("log.tab")), c.expected);
        ASSERT_FALSE(progress.texts.empty());
        EXPECT_EQ(progress.texts.back(), "Exported 5 of 5");
    }
}

TEST(ExportDiagnosticsTest, SeparatorRulesApplyToDiagnosticsLines) {
    struct Case {
        const char* name;
        int fieldSeparator;
        int decSep;
        std::string line;
        std::string expected;
    };
    const Case cases[] = {
        {"comma decimals", 0, 0, kDiagnostics1,
         "0512\t0634\t0255\t0400\t21,5\t0,01\t0,02\t0,03\t0,04\t0,05\t1003"},
        {"comma fields", 1, 1, kDiagnostics1,
         "0512,0634,0255,0400,21.5,0.01,0.02,0.03,0.04,0.05,1003"},
        {"a line with commas gets dots", 1, 1, "0512\t21,5\t0,01", "0512,21.5,0.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportSettings settings;
        settings.modifyFormat = 1;
        settings.fieldSeparator = c.fieldSeparator;
        settings.decSep = c.decSep;
        ExportRecordFormatter formatter;
        formatter.KeepAsIs(c.line);
        std::string out;
        EXPECT_TRUE(formatter.Format(FileLineKind::Record, ExportOptions::From(settings), out));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ExportDiagnosticsTest, CheckingPassCountsDiagnosticsUnchanged) {
    TempDir dir;
    const std::string source = dir.File("log.dat");
    WriteFile(source, test::ReadFile(test::DataFile("wid7_capture_diag.dat")));
    DataFileReader reader;
    ASSERT_EQ(reader.Open(source), 1);
    ASSERT_EQ(reader.Prescan(nullptr), 1);
    EXPECT_EQ(reader.Summary(), "WID-7 [Logged Data]\r\n2 Records\r\n1 Diagnostics");
}

}  // namespace
}  // namespace harvold
