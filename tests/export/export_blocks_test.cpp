// Whole exports of files with Diagnostics and WID7Data blocks, written out
// line by line here so that they do not lean on the golden files.

#include <gtest/gtest.h>

#include <string>

#include "common/clock.h"
#include "datafile/data_file_reader.h"
#include "export/export_formatter.h"
#include "export/export_pass.h"
#include "export_test_util.h"

namespace harvold {
namespace {

using test::Lines;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const std::string kMab6Columns =
    ";Channel\tMAB ID\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tAnT\tInput 1\tInput "
    "2\tInput 3\tInput 4\tInput 5\tATMP\tECode";
const std::string kDiagnosticsLabels =
    ";CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC\tmvD\tmvE\tATMP";
const std::string kDyk2Columns =
    ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tEvap\tRHT\tPAR\tmbIn\tTemp\tmbOut\tFlow\tGs\t"
    "Input G\tInput H\tATMP\tProbe Type";

struct BlockCase {
    const char* name;
    std::string source;
    ExportOptions options;
    std::string expected;
    int result;
};

ExportOptions Options(char decimalChar, int dropFlags, int modifyFormat) {
    ExportOptions options;
    options.dateTimeFlags = kDateTimeDdmm;
    options.seedYear = kSeedYearPc;
    options.decimalChar = decimalChar;
    options.dropFlags = dropFlags;
    options.modifyFormat = modifyFormat;
    return options;
}

TEST(ExportBlocksTest, BlocksAreSetOffByBlankLines) {
    const BlockCase cases[] = {
        {"MAB-6 diagnostics block: a small table of its own, its lines as they stand",
         Lines({";Logged MAB-6 Data", ";SoftwareVersion=1.05", kMab6Columns,
                "1\t42\t0001\t17\t03\t12\t00\t0401\t1003\t25.5\t0.10\t0.20\t0.30\t0.40\t0.50\t1003"
                "\t00",
                ";Diagnostics=Start", kDiagnosticsLabels,
                "0512\t0634\t0255\t0400\t21.5\t0.01\t0.02\t0.03\t0.04\t0.05\t1003",
                "0513\t0635\t0256\t0401\t21.6\t0.11\t0.12\t0.13\t0.14\t0.15\t1004",
                ";Diagnostics=End",
                "2\t42\t0002\t17\t03\t12\t01\t0402\t1003\t25.6\t0.11\t0.21\t0.31\t0.41\t0.51\t1003"
                "\t00",
                ";Logging Stopped after 4 record(s)"}),
         Options('.', kDropFieldsGH, 0),
         Lines({"Date\tChannel\tMAB ID\tRecNo\tCO2 Ref\tmb Ref\tAnT\tInput 1\tInput 2\tInput "
                "3\tInput 4\tInput 5\tATMP\tECode",
                "17/03/2006 12:00:00\t1\t42\t0001\t0401\t1003\t25.5\t0.10\t0.20\t0.30\t0.40\t0.50"
                "\t1003\t00",
                "", "CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC\tmvD\tmvE\tATMP",
                "0512\t0634\t0255\t0400\t21.5\t0.01\t0.02\t0.03\t0.04\t0.05\t1003",
                "0513\t0635\t0256\t0401\t21.6\t0.11\t0.12\t0.13\t0.14\t0.15\t1004", "",
                "17/03/2006 12:01:00\t2\t42\t0002\t0402\t1003\t25.6\t0.11\t0.21\t0.31\t0.41\t0.51"
                "\t1003\t00"}),
         1},
        {"WID-7 diagnostics block: a small table of its own, and the export goes on",
         Lines({";Logged WID-7 Data", ";SoftwareVersion=1.05", test::kWid7Columns,
                test::kWid7Record, ";Diagnostics=Start", kDiagnosticsLabels,
                "0512\t0634\t0255\t0400\t21.5\t0.01\t0.02\t0.03\t0.04\t0.05\t1003",
                ";Diagnostics=End", test::kWid7Record, ";Logging Stopped after 3 record(s)"}),
         Options('.', kDropFieldsGH, 0),
         Lines({"Date\tPlot\tRecNo\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput C\tInput "
                "D\tInput E\tInput F\tATMP\tProbe Type",
                "24/12/2006 14:30:00\t1\t5\t0412\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000"
                "\t0.000\t1013\t3",
                "", "CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC\tmvD\tmvE\tATMP",
                "0512\t0634\t0255\t0400\t21.5\t0.01\t0.02\t0.03\t0.04\t0.05\t1003", "",
                "24/12/2006 14:30:00\t1\t5\t0412\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000"
                "\t0.000\t1013\t3"}),
         1},
        {"DYK-2 WID7Data block: WID-7 layout inside, porometer layout outside",
         Lines({";DYK-2 Data", ";SoftwareVersion=1.05", kDyk2Columns, ";WID7Data=Start",
                test::kWid7Columns,
                "1\t1\t05\t06\t10\t15\t0380\t1001\t22.0\t0.100\t0.200\t0.300\t0.400\t0.500\t0.600"
                "\t0.700\t0.800\t1010\t2",
                ";WID7Data=End",
                "2\t2\t05\t06\t11\t00\t0379\t1.25\t45.0\t0850\t1002\t23.5\t1001\t250\t0.35\t0.900"
                "\t0.950\t1010\t7",
                ";Received 2 record(s)"}),
         Options(',', 0, 1),
         Lines({"Date\tPlot\tRecNo\tCO2 Ref\tEvap\tRHT\tPAR\tmbIn\tTemp\tmbOut\tFlow\tGs\tInput "
                "G\tInput H\tATMP\tProbe Type",
                "",
                "Date\tPlot\tRecNo\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput C\tInput "
                "D\tInput E\tInput F\tInput G\tInput H\tATMP\tProbe Type",
                "05/06/2006 10:15:00\t1\t1\t0380\t1001\t22,0\t0,100\t0,200\t0,300\t0,400\t0,500\t0,"
                "600\t0,700\t0,800\t1010\t2",
                "",
                "05/06/2006 11:00:00\t2\t2\t0379\t1,25\t45,0\t0850\t1002\t23,5\t1001\t250\t0,35\t0,"
                "900\t0,950\t1010\t7"}),
         1},
    };
    const FakeClock clock(LocalDateTime{2006, 6, 1, 12, 0, 0, 0});
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.File("in.dat"), c.source);
        DataFileReader reader;
        ExportPass pass(reader);
        ASSERT_EQ(reader.Open(dir.File("in.dat")), 1);
        ASSERT_EQ(reader.Prescan(nullptr), 1) << reader.Summary();
        EXPECT_EQ(pass.Run(dir.File("in.tab"), nullptr, c.options, clock), c.result);
        EXPECT_EQ(ReadFile(dir.File("in.tab")), c.expected);
    }
}

}  // namespace
}  // namespace harvold
