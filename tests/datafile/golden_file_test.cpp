// Whole data files of every model and direction, written through the writer
// and compared byte for byte with files typed out independently.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/clock.h"
#include "datafile/data_file_lines.h"
#include "datafile/data_file_writer.h"
#include "datafile/raw_copy.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

namespace harvold {
namespace {

using test::TempDir;

using test::ReadFile;

// Returns the contents of the named expected file under the `datafile` folder of
// `HARVOLD_TEST_DATA_DIR`, a macro that must be defined when this file is compiled.
std::string Fixture(const std::string& name) {
    return ReadFile(std::string(HARVOLD_TEST_DATA_DIR) + "/datafile/" + name);
}

// Tab-separated record bodies that the cases pass to `RecordLine`; where a body is split over
// several adjacent literals, the compiler joins them with nothing between, so the split does not
// change the bytes.
const std::string kKolva3A =
    "01\t01\t05\t12\t14\t30\t0352.4\t-012.5\t0850\t12.3\t+01.25\t24.6\t06.3\t0250\t02.15\t0180\t1"
    "\t25.1\t+12.4\t0245";
const std::string kKolva3B =
    "01\t02\t05\t12\t14\t35\t0353.0\t+003.1\t0912\t12.4\t-00.05\t24.9\t06.3\t0250\t02.20\t0185\t1"
    "\t25.3\t-01.2\t0390";
const std::string kMab6A =
    "1\t3\t0017\t05\t12\t09\t15\t00412\t11.8\t+25.3\t0123\t0456\t0789\t1011\t1213\t1008\t00";
const std::string kMab6B =
    "2\t3\t0018\t05\t12\t09\t16\t00415\t11.8\t-02.1\t0124\t0455\t0790\t1010\t1214\t1008\t03";
const std::string kMab6Diagnostics =
    "0512\t0498\t253\t0301\t24.8\t0123\t0456\t0789\t1011\t1213\t1008";
const std::string kWid7A =
    "01\t0412\t23\t11\t14\t05\t00385\t08.5\t+21.5\t0123\t045.6\t078."
    "9\t1011\t1213\t1415\t16\t17\t1013"
    "\t01";
const std::string kWid7B =
    "01\t0413\t23\t11\t14\t06\t00387\t08.6\t+21.6\t0124\t045.7\t079."
    "0\t1012\t1214\t1416\t16\t17\t1013"
    "\t01";
const std::string kWid7C =
    "01\t0414\t23\t11\t14\t07\t00390\t08.6\t-01.5\t0125\t045.8\t079."
    "1\t1013\t1215\t1417\t16\t17\t1013"
    "\t01";
// `voq_log.dat` reuses this body with one more tab-separated field appended, so the logged VOQ
// record is one field longer than the transferred one.
const std::string kVoqTransfer =
    "02\t07\t05\t12\t10\t45\t0361.2\t-012.4\t1200\t14.2\t+02.31\t26.0\t04.5\t0300\t03.10\t0210\t+"
    "26."
    "4\t+15.2\t0231";
const std::string kLun3Record =
    "05\t12\t14\t30\t07\t0412\t0385\t0398\t25.3\t45.1\t24.8\t0123\t0456\t0789\t1011\t1213\t1009";
const std::string kDyk2PorometerA =
    "01\t0001\t05\t12\t11\t20\t00390\t01.2\t+23.5\t0850\t101.2\t024.3\t100.9\t025."
    "0\t0180\t00\t00\t1"
    "010\t07";
const std::string kDyk2Wid7A =
    "01\t0002\t05\t12\t11\t25\t00388\t08.5\t+21.5\t0123\t045.6\t078."
    "9\t1011\t1213\t1415\t16\t17\t101"
    "3\t01";
const std::string kDyk2Wid7B =
    "01\t0003\t05\t12\t11\t26\t00389\t08.5\t+21.6\t0124\t045.5\t078."
    "8\t1012\t1214\t1416\t16\t17\t101"
    "3\t01";
const std::string kDyk2PorometerB =
    "01\t0004\t05\t12\t11\t30\t00391\t01.3\t+23.6\t0860\t101.1\t024.4\t100.8\t025."
    "1\t0181\t00\t00\t1"
    "010\t07";

// `fixture` names both the file written in the temporary directory and the expected file it must
// equal. `recordCount` goes to `TrailerLine` exactly as given; it is not counted from `body`.
struct GoldenCase {
    const char* fixture;
    InstrumentType instrument;
    ConnectionMode mode;
    std::vector<std::string> body;  // lines between the header and the trailer
    bool completed;
    int recordCount;
};

// The fixed clock makes the time that `CommentLine` puts in the VOQ log comment reproducible. That
// comment holds a tab, a CR LF and a backslash, so its fixture fixes how those characters are
// written.
std::vector<GoldenCase> GoldenCases() {
    const FakeClock commentTime({2026, 12, 5, 10, 46, 9, 400});
    // Among the cases, `dyk2_transfer` nests two WID-7 records between `Wid7DataStartLines()` and
    // `kWid7DataEndLine`. `dyk2_transfer_empty` has the end marker as its only body line and a
    // count of zero. `mab6_log` puts a diagnostics block between its two records.
    return {
        {"kolva3_transfer.dat",
         kKolva3,
         ConnectionMode::Transfer,
         {RecordLine(kKolva3A), RecordLine(kKolva3B)},
         true,
         2},
        {"mab6_transfer.dat",
         kMab6,
         ConnectionMode::Transfer,
         {RecordLine(kMab6A), RecordLine(kMab6B)},
         false,
         2},
        {"mab6_log.dat",
         kMab6,
         ConnectionMode::Log,
         {InstrumentLine("MAB6\t0042\t2.10"), RecordLine(kMab6A), DiagnosticsStartLines(kMab6),
          DiagnosticsLine(kMab6Diagnostics, '.'), kDiagnosticsEndLine, RecordLine(kMab6B)},
         true,
         3},
        {"wid7_transfer.dat",
         kWid7,
         ConnectionMode::Transfer,
         {RecordLine(kWid7A), RecordLine(kWid7B), RecordLine(kWid7C)},
         true,
         3},
        {"wid7_log.dat",
         kWid7,
         ConnectionMode::Log,
         {InstrumentLine("WID7\t1234\t5.01"), RecordLine(kWid7A), RecordLine(kWid7B)},
         true,
         2},
        {"voq_transfer.dat", kVoq, ConnectionMode::Transfer, {RecordLine(kVoqTransfer)}, false, 1},
        {"voq_log.dat",
         kVoq,
         ConnectionMode::Log,
         {CommentLine("leaf 3\tshaded\r\nsee \\notes", commentTime),
          RecordLine(kVoqTransfer + "\t1012")},
         false,
         1},
        {"lun3_log.dat",
         kLun3,
         ConnectionMode::Log,
         {InstrumentLine("LUN3\t00381\t1.07"), RecordLine(kLun3Record)},
         true,
         1},
        {"dyk2_transfer.dat",
         kDyk2,
         ConnectionMode::Transfer,
         {RecordLine(kDyk2PorometerA), Wid7DataStartLines(), RecordLine(kDyk2Wid7A),
          RecordLine(kDyk2Wid7B), std::string(kWid7DataEndLine), RecordLine(kDyk2PorometerB)},
         true,
         4},
        {"dyk2_transfer_empty.dat",
         kDyk2,
         ConnectionMode::Transfer,
         {std::string(kWid7DataEndLine)},
         true,
         0},
        {"dyk2_log.dat",
         kDyk2,
         ConnectionMode::Log,
         {InstrumentLine("WID7\t2201\t5.02"), RecordLine(kDyk2PorometerA),
          RecordLine(kDyk2PorometerB)},
         true,
         2},
    };
}

// The bool parameter is passed to `SetWriteThrough`; the instantiation below runs every test once
// buffered and once with write-through.
class GoldenFileTest : public ::testing::TestWithParam<bool> {};

// Every case writes header, body lines and trailer through `WriteData`, then compares the whole
// file with its fixture byte for byte.
TEST_P(GoldenFileTest, EveryModelAndDirectionWritesTheExpectedFile) {
    const bool writeThrough = GetParam();
    TempDir dir;
    // All cases share one temporary directory; each case gets a new writer and writes its own file
    // name.
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(c.fixture);
        const std::string path = dir.File(c.fixture);
        DataFileWriter writer;
        writer.SetWriteThrough(writeThrough);
        // The second argument is the raw-copy path, which is left empty here. Because the
        // `ASSERT_*` checks sit inside the loop, the first failing case ends the test and skips
        // the cases after it.
        ASSERT_TRUE(writer.Open(path, ""));
        ASSERT_TRUE(writer.WriteData(FileHeader(c.instrument, c.mode)));
        for (const std::string& line : c.body) {
            ASSERT_TRUE(writer.WriteData(line));
        }
        ASSERT_TRUE(writer.WriteData(TrailerLine(c.mode, c.completed, c.recordCount)));
        ASSERT_TRUE(writer.Close());
        // The file is read only after `Close`, so the comparison does not depend on when the
        // writer flushes in the buffered run.
        EXPECT_EQ(ReadFile(path), Fixture(c.fixture));
    }
}

// Raw lines and converted data lines are written alternately to the two files of one writer. The
// raw lines get their CR LF from the test, while each data line is built with `RecordLine`.
TEST_P(GoldenFileTest, TransferWithRawCopyWritesBothFiles) {
    TempDir dir;
    const std::vector<std::string> received = {
        "R010412231114050038508502150123045607891011121314151617101301",
        "R010413231114060038708602160124045707901012121414161617101301",
        "R010414231114070039008610150125045807911013121514171617101301",
        "Z",
    };
    // Entry `i` is the data form of `received[i]`; `"Z"` has no data form.
    const std::vector<std::string> converted = {kWid7A, kWid7B, kWid7C};

    DataFileWriter writer;
    writer.SetWriteThrough(GetParam());
    ASSERT_TRUE(writer.Open(dir.File("run.dat"), dir.File("run.org")));
    ASSERT_TRUE(writer.WriteData(FileHeader(kWid7, ConnectionMode::Transfer)));
    ASSERT_TRUE(writer.WriteRaw(RawCopyHeader(kWid7, ConnectionMode::Transfer)));
    for (size_t i = 0; i < received.size(); ++i) {
        ASSERT_TRUE(writer.WriteRaw(received[i] + "\r\n"));
        // The index check sends the fourth received line, `"Z"`, to the raw copy only.
        if (i < converted.size()) {
            ASSERT_TRUE(writer.WriteData(RecordLine(converted[i])));
        }
    }
    const std::string trailer = TrailerLine(ConnectionMode::Transfer, true, 3);
    ASSERT_TRUE(writer.WriteData(trailer));
    // The raw copy ends with the same trailer string as the data file.
    ASSERT_TRUE(writer.WriteRaw(trailer));
    ASSERT_TRUE(writer.Close());

    // The data file must equal the fixture of the plain WID-7 transfer case, so writing a raw copy
    // alongside does not change the data file.
    EXPECT_EQ(ReadFile(dir.File("run.dat")), Fixture("wid7_transfer.dat"));
    EXPECT_EQ(ReadFile(dir.File("run.org")), Fixture("wid7_transfer.org"));
}

INSTANTIATE_TEST_SUITE_P(BufferedAndWriteThrough, GoldenFileTest, ::testing::Bool());

}  // namespace
}  // namespace harvold
