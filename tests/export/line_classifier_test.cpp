/*
 * Checks LineClassifier against a table of lines, each with the kind it must give and the
 * instrument name Value() must hold afterwards. The table covers every kind, along with near-miss
 * spellings that must fall back to malformed or unknown comment. A second test shows that the
 * classifier keeps the kind before its latest result.
 */
#include "export/line_classifier.h"

#include <gtest/gtest.h>

#include <string>

#include "export_test_util.h"

namespace harvold {
namespace {

// One table row: the input line, the expected kind constant, and the expected Value(), which is
// empty for every kind that carries no name.
struct ClassifyCase {
    std::string line;
    int kind;
    std::string value;  // instrument name of kinds 11 and 12
};

TEST(LineClassifierTest, EveryKindAndMalformedVariant) {
    const std::string lun3 =
        ";Day\tMonth\tHour\tMinute\tSecond\tCO2 Zero\tCO2M\tCO2Conc\tAnT\tRH\tRHT\tInput "
        "A\tInput B\tInput C\tInput D\tInput E\tATMP";
    // The same header with a trailing ATMP field must classify as a different kind, the log
    // variant.
    const std::string voq =
        ";Plot\tRecord\tDay\tMonth\tHour\tMinute\tCO2 Ref\tCO2 Diff\tPAR\tmb Ref\tmb Diff\tAir "
        "Temp\tLeaf Area\tFlow\tEvap\tGS\tLeaf Temp\tPN\tC Int";
    // Matching is exact and case-sensitive. A trailing space, trailing punctuation or a changed
    // word turns a header, marker or trailer into malformed or unknown comment, while the case of
    // "Stopped" in the transfer trailer does not matter. A bare ";" counts as KOLVA-3 columns, so
    // column headers are matched as prefixes in table order.
    const ClassifyCase cases[] = {
        {"", kKindMalformed, ""},
        {"1\t2\t3", kKindRecord, ""},
        {"no semicolon at all", kKindRecord, ""},
        {"1\t2;3", kKindMalformed, ""},
        {" ;WID-7 Data", kKindMalformed, ""},
        // headers
        {";WID-7 Raw Data", kKindRawDataHeader, ""},
        {";Raw Data and more", kKindMalformed, ""},
        {";Logged WID-7 Data", kKindLoggedHeader, "WID-7"},
        {";Logged WID-7 Data!", kKindMalformed, ""},
        {";Logged Data", kKindMalformed, ""},
        {";Logged  Data", kKindLoggedHeader, ""},
        {";MAB-6 Logged Data", kKindLoggedHeader, "MAB-6"},
        {";MAB-6 Logged Data ", kKindMalformed, ""},
        {";WID-7 Data", kKindTransferHeader, "WID-7"},
        {";UFO-1 Data", kKindTransferHeader, "UFO-1"},
        {";WID-7 Data Dump", kKindMalformed, ""},
        {";wid-7 data", kKindUnknownComment, ""},
        // text lines come first: " Data" or "Raw Data" inside them is no header
        {";SoftwareVersion=1.05", kKindSoftwareVersion, ""},
        {";Instrument=WID7\t1234\t5.01", kKindInstrument, ""},
        {";Comment=01/02/2026 10:00:00\tsee Raw Data and WID-7 Data", kKindComment, ""},
        {";RecordingContinuesIn=/home/x/Field Data/a@01022026_100000.dat", kKindContinuesIn, ""},
        {";RecordingContinuedFrom=/home/x/Raw Data/a.dat", kKindContinuedFrom, ""},
        // block markers
        {";Diagnostics=Start", kKindDiagnosticsStart, ""},
        {";Diagnostics=End", kKindDiagnosticsEnd, ""},
        {";Diagnostics=start", kKindMalformed, ""},
        {";Diagnostics=", kKindMalformed, ""},
        {";WID7Data=Start", kKindWid7DataStart, ""},
        {";WID7Data=End", kKindWid7DataEnd, ""},
        {";WID7Data=End ", kKindMalformed, ""},
        // trailers
        {";Received 12 record(s)", kKindReceived, ""},
        {";Received 12 record(s) x", kKindMalformed, ""},
        {";Received record(s)", kKindMalformed, ""},
        {";Transfer Stopped after 3 record(s)", kKindTransferStopped, ""},
        {";Transfer stopped after 3 record(s)", kKindTransferStopped, ""},
        {";Transfer Stopped after 3 records", kKindMalformed, ""},
        {";Logging Stopped after 2 record(s)", kKindLoggingStoppedAfter, ""},
        {";Logging Stopped [Error]", kKindLoggingStoppedError, ""},
        {";Logging Stopped [Error] ", kKindMalformed, ""},
        {";Logging Stopped", kKindLoggingStopped, ""},
        {";Logging Stopped.", kKindUnknownComment, ""},
        // column headers: whole texts and prefixes of them, in table order
        {test::kWid7Columns, kKindWid7Columns, ""},
        {";Plot\tRecNo", kKindKolva3Columns, ""},
        {";Channel\tMAB ID", kKindMab6Columns, ""},
        {voq, kKindVoqColumns, ""},
        {voq + "\tATMP", kKindVoqLogColumns, ""},
        {";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tEvap", kKindDyk2Columns, ""},
        {lun3, kKindLun3Columns, ""},
        {";Day\tMonth\tHour\tMinute\tSecond\tZero", kKindSecondsColumns, ""},
        {";CO2Z A/D\tCO2M A/D", kKindDiagnosticsColumns, ""},
        {test::kWid7Columns + "\tExtra", kKindUnknownComment, ""},
        {";", kKindKolva3Columns, ""},
        {";anything else", kKindUnknownComment, ""},
    };
    // Each row gets a new classifier, so state left by earlier rows cannot affect the result.
    for (const ClassifyCase& c : cases) {
        LineClassifier classifier;
        EXPECT_EQ(classifier.Classify(c.line), c.kind) << c.line;
        EXPECT_EQ(classifier.Value(), c.value) << c.line;
        // RawLine must return the input unchanged whatever kind it gets, the empty line included.
        EXPECT_EQ(classifier.RawLine(), c.line);
    }
}

// Kind starts as kKindNone; after two calls, Kind is the latest result and PreviousKind is the
// result before it.
TEST(LineClassifierTest, RemembersTheKindBefore) {
    LineClassifier classifier;
    EXPECT_EQ(classifier.Kind(), kKindNone);
    classifier.Classify(";WID-7 Data");
    classifier.Classify("1\t2");
    EXPECT_EQ(classifier.Kind(), kKindRecord);
    EXPECT_EQ(classifier.PreviousKind(), kKindTransferHeader);
}

}  // namespace
}  // namespace harvold
