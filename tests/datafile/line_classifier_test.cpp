/*
 * Checks that `LineClassifier` sorts one data-file line into a `FileLineKind`, takes the
 * instrument name out of logged and transfer headers, and matches column lines to a registered
 * model and role. Each case uses a new classifier, so the kind remembered from an earlier line
 * cannot affect the result. The last test shows that `Kind` and `PreviousKind` follow the two most
 * recent `Classify` calls.
 */
#include "datafile/line_classifier.h"

#include <gtest/gtest.h>

#include <string>

#include "export/export_test_util.h"

namespace harvold {
namespace {

// `value` is what `Value()` must return after the line is classified; it is empty for every kind
// other than the two headers.
struct ClassifyCase {
    std::string line;
    FileLineKind kind;
    std::string value;  // instrument name of the logged and transfer headers
};

TEST(LineClassifierTest, EveryKindAndMalformedVariant) {
    // Matching is exact. A trailing space, a changed case or an extra word makes a line
    // `Malformed`, and a line without any `;` is a `Record`. `";Logged  Data"` with two spaces
    // still gives `LoggedHeader` with an empty name, and the lower-case `";wid-7 data"` falls to
    // `UnknownComment`. Lines with known `name=` prefixes are recognised before the header
    // patterns, so `" Data"` or `"Raw Data"` inside them does not make them headers.
    const ClassifyCase cases[] = {
        {"", FileLineKind::Malformed, ""},
        {"1\t2\t3", FileLineKind::Record, ""},
        {"no semicolon at all", FileLineKind::Record, ""},
        {"1\t2;3", FileLineKind::Malformed, ""},
        {" ;WID-7 Data", FileLineKind::Malformed, ""},
        // headers
        {";WID-7 Raw Data", FileLineKind::RawDataHeader, ""},
        {";Raw Data and more", FileLineKind::Malformed, ""},
        {";Logged WID-7 Data", FileLineKind::LoggedHeader, "WID-7"},
        {";Logged WID-7 Data!", FileLineKind::Malformed, ""},
        {";Logged Data", FileLineKind::Malformed, ""},
        {";Logged  Data", FileLineKind::LoggedHeader, ""},
        {";MAB-6 Logged Data", FileLineKind::LoggedHeader, "MAB-6"},
        {";MAB-6 Logged Data ", FileLineKind::Malformed, ""},
        {";WID-7 Data", FileLineKind::TransferHeader, "WID-7"},
        {";UFO-1 Data", FileLineKind::TransferHeader, "UFO-1"},
        {";WID-7 Data Dump", FileLineKind::Malformed, ""},
        {";wid-7 data", FileLineKind::UnknownComment, ""},
        // text lines come first: " Data" or "Raw Data" inside them is no header
        {";SoftwareVersion=1.05", FileLineKind::SoftwareVersion, ""},
        {";Instrument=WID7\t1234\t5.01", FileLineKind::Instrument, ""},
        {";Comment=01/02/2026 10:00:00\tsee Raw Data and WID-7 Data", FileLineKind::Comment, ""},
        {";RecordingContinuesIn=/home/x/Field Data/a@01022026_100000.dat",
         FileLineKind::ContinuesIn, ""},
        {";RecordingContinuedFrom=/home/x/Raw Data/a.dat", FileLineKind::ContinuedFrom, ""},
        // block markers
        {";Diagnostics=Start", FileLineKind::DiagnosticsStart, ""},
        {";Diagnostics=End", FileLineKind::DiagnosticsEnd, ""},
        {";Diagnostics=start", FileLineKind::Malformed, ""},
        {";Diagnostics=", FileLineKind::Malformed, ""},
        {";WID7Data=Start", FileLineKind::FencedStart, ""},
        {";WID7Data=End", FileLineKind::FencedEnd, ""},
        {";WID7Data=End ", FileLineKind::Malformed, ""},
        // trailers
        {";Received 12 record(s)", FileLineKind::Received, ""},
        {";Received 12 record(s) x", FileLineKind::Malformed, ""},
        {";Received record(s)", FileLineKind::Malformed, ""},
        {";Transfer Stopped after 3 record(s)", FileLineKind::TransferStopped, ""},
        {";Transfer stopped after 3 record(s)", FileLineKind::TransferStopped, ""},
        {";Transfer Stopped after 3 records", FileLineKind::Malformed, ""},
        {";Logging Stopped after 2 record(s)", FileLineKind::LoggingStoppedAfter, ""},
        {";Logging Stopped [Error]", FileLineKind::LoggingStoppedError, ""},
        {";Logging Stopped [Error] ", FileLineKind::Malformed, ""},
        {";Logging Stopped", FileLineKind::LoggingStopped, ""},
        {";Logging Stopped.", FileLineKind::UnknownComment, ""},
        // column lines (whose they are: below)
        {test::kWid7Columns, FileLineKind::Columns, ""},
        {";CO2Z A/D\tCO2M A/D", FileLineKind::DiagnosticsColumns, ""},
        {test::kWid7Columns + "\tExtra", FileLineKind::UnknownComment, ""},
        {";anything else", FileLineKind::UnknownComment, ""},
    };
    // The kinds are compared through `ToInt`, so a mismatch prints numbers, and the line is
    // streamed so a failure names it.
    for (const ClassifyCase& c : cases) {
        LineClassifier classifier;
        EXPECT_EQ(ToInt(classifier.Classify(c.line)), ToInt(c.kind)) << c.line;
        EXPECT_EQ(classifier.Value(), c.value) << c.line;
        // `RawLine` returns the input unchanged for every kind, including `Malformed`.
        EXPECT_EQ(classifier.RawLine(), c.line);
    }
}

// A column line is the first registered line it begins: every model's
// transfer line in id order, then the log lines, then the alternate ones.
TEST(LineClassifierTest, ColumnLinesAreTheFirstRegisteredLineTheyBegin) {
    // The full LUN-3 log column line; the VOQ line below is the VOQ transfer column line, and with
    // `"\tATMP"` appended it becomes the VOQ log line.
    const std::string lun3 =
        ";Day\tMonth\tHour\tMinute\tSecond\tCO2 Zero\tCO2M\tCO2Conc\tAnT\tRH\tRHT\tInput "
        "A\tInput B\tInput C\tInput D\tInput E\tATMP";
    const std::string voq =
        ";Plot\tRecord\tDay\tMonth\tHour\tMinute\tCO2 Ref\tCO2 Diff\tPAR\tmb Ref\tmb Diff\tAir "
        "Temp\tLeaf Area\tFlow\tEvap\tGS\tLeaf Temp\tPN\tC Int";
    struct Case {
        std::string line;
        InstrumentType model;
        ColumnsRole role;
    };
    // A prefix is enough. `";"` alone begins every column line, so it goes to the first line
    // searched, KOLVA-3 transfer. The cut line ending `"Second\t"` is claimed by the LUN-3 log
    // line before the alternate line is reached. `"...Second\tZero"` begins no transfer or log
    // line, so it lands on the alternate line, filed under MAB-6.
    const Case cases[] = {
        {test::kWid7Columns, kWid7, ColumnsRole::Transfer},
        {";Plot\tRecNo", kKolva3, ColumnsRole::Transfer},
        {";", kKolva3, ColumnsRole::Transfer},
        {";Channel\tMAB ID", kMab6, ColumnsRole::Transfer},
        {voq, kVoq, ColumnsRole::Transfer},
        {voq + "\tATMP", kVoq, ColumnsRole::Log},
        {";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tEvap", kDyk2, ColumnsRole::Transfer},
        {lun3, kLun3, ColumnsRole::Log},
        {";Day\tMonth\tHour\tMinute\tSecond\t", kLun3, ColumnsRole::Log},
        // the line LUN-3 and MAB-6 files from other sources carry
        {";Day\tMonth\tHour\tMinute\tSecond\tZero", kMab6, ColumnsRole::Alternate},
    };
    for (const Case& c : cases) {
        LineClassifier classifier;
        ASSERT_EQ(classifier.Classify(c.line), FileLineKind::Columns) << c.line;
        EXPECT_EQ(classifier.Matched().model, c.model) << c.line;
        EXPECT_EQ(classifier.Matched().role, c.role) << c.line;
        // `Matched().text` is the whole registered line, of which the input is a prefix.
        EXPECT_TRUE(classifier.Matched().text.starts_with(c.line)) << c.line;
    }
}

// `Kind()` is `None` before any call. After two calls it holds the second line's kind, and
// `PreviousKind()` holds the first.
TEST(LineClassifierTest, RemembersTheKindBefore) {
    LineClassifier classifier;
    EXPECT_EQ(classifier.Kind(), FileLineKind::None);
    classifier.Classify(";WID-7 Data");
    classifier.Classify("1\t2");
    EXPECT_EQ(classifier.Kind(), FileLineKind::Record);
    EXPECT_EQ(classifier.PreviousKind(), FileLineKind::TransferHeader);
}

}  // namespace
}  // namespace harvold
