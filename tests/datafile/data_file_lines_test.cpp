/*
 * Checks the builders of the text lines written into data files: header, comment, trailer,
 * diagnostics and marker lines. Each builder returns whole lines ending in CR LF, and the tests
 * compare exact strings, so any changed word, separator or line end fails them. The comment tests
 * also check that EscapeComment and UnescapeComment round-trip typed text, with every line break
 * read back as one LF.
 */
#include "datafile/data_file_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace harvold {
namespace {

TEST(DataFileLinesTest, HeaderOfEveryModelAndDirection) {
    const std::string wid7Columns =
        ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput "
        "C\tInput D\tInput E\tInput F\tInput G\tInput H\tATMP\tProbe Type\r\n";
    const std::string voqTransferColumns =
        ";Plot\tRecord\tDay\tMonth\tHour\tMinute\tCO2 Ref\tCO2 Diff\tPAR\tmb Ref\tmb Diff\tAir "
        "Temp\tLeaf Area\tFlow\tEvap\tGS\tLeaf Temp\tPN\tC Int\r\n";
    struct Case {
        InstrumentType instrument;
        ConnectionMode mode;
        std::string header;
    };
    // A header is a title line, prefixed with "Logged " in Log mode, then the software version
    // line and the column line. VOQ in Log mode uses its transfer columns with ATMP added before
    // the CR LF. Combinations without a header get a fallback that differs by direction, including
    // for an instrument number outside the named ones.
    const Case cases[] = {
        {kWid7, ConnectionMode::Transfer, ";WID-7 Data\r\n;SoftwareVersion=1.05\r\n" + wid7Columns},
        {kWid7, ConnectionMode::Log,
         ";Logged WID-7 Data\r\n;SoftwareVersion=1.05\r\n" + wid7Columns},
        {kVoq, ConnectionMode::Transfer,
         ";VOQ Data\r\n;SoftwareVersion=1.05\r\n" + voqTransferColumns},
        {kVoq, ConnectionMode::Log,
         ";Logged VOQ Data\r\n;SoftwareVersion=1.05\r\n" +
             voqTransferColumns.substr(0, voqTransferColumns.size() - 2) + "\tATMP\r\n"},
        {kKolva3, ConnectionMode::Log, "Unknown / Invalid Header Type\r\n"},
        {kLun3, ConnectionMode::Transfer, "Unknown Header Type\r\n"},
        {static_cast<InstrumentType>(6), ConnectionMode::Transfer, "Unknown Header Type\r\n"},
        {kNoInstrument, ConnectionMode::Log, "Unknown / Invalid Header Type\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ToInt(c.instrument) << "/" << ToInt(c.mode));
        EXPECT_EQ(FileHeader(c.instrument, c.mode), c.header);
    }
    // A combination without a header has no column line either.
    EXPECT_EQ(ColumnLine(kKolva3, ConnectionMode::Log), "");
    EXPECT_EQ(ColumnLine(kWid7, ConnectionMode::Transfer), wid7Columns);
}

TEST(DataFileLinesTest, CommentEscaping) {
    struct Case {
        std::string typed;
        std::string written;
    };
    // A backslash is doubled only when n or t follows it, so two backslashes and n become three
    // backslashes and n, while a backslash before x, before another backslash, or alone is kept.
    // CR LF, lone CR and lone LF all become backslash-n, tabs become backslash-t, and NUL and high
    // bytes pass through.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"a\tb", "a\\tb"},
        {"line 1\r\nline 2", "line 1\\nline 2"},
        {"typed \\n and \\t", "typed \\\\n and \\\\t"},
        {"\\\\n", "\\\\\\n"},
        {"C:\\new\\table", "C:\\\\new\\\\table"},
        {"other \\x stays", "other \\x stays"},
        // A lone CR or LF would otherwise split the line.
        {"a\rb\nc\n\rd", "a\\nb\\nc\\n\\nd"},
        {"end\r", "end\\n"},
        {"\\", "\\"},
        {"", ""},
        {std::string("nul\0byte\xe9", 9), std::string("nul\0byte\xe9", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string escaped = EscapeComment(c.typed);
        EXPECT_EQ(escaped, c.written);
        // No raw CR, LF or tab may remain, since any of them would split the comment across lines
        // or tab-separated fields.
        EXPECT_EQ(escaped.find_first_of("\r\n\t"), std::string::npos);
        // Read back, every line break is one LF.
        std::string typed;
        // Builds the expected read-back: each CR becomes LF, and the LF of a CR LF pair is skipped
        // by advancing i, so a pair yields one LF.
        for (size_t i = 0; i < c.typed.size(); ++i) {
            const bool crlf =
                c.typed[i] == '\r' && i + 1 < c.typed.size() && c.typed[i + 1] == '\n';
            typed += c.typed[i] == '\r' ? '\n' : c.typed[i];
            i += crlf ? 1 : 0;
        }
        EXPECT_EQ(UnescapeComment(escaped), typed);
    }
}

TEST(DataFileLinesTest, CommentLineIsStampedAndStaysOneLine) {
    const FakeClock clock({2026, 3, 7, 9, 5, 4, 999});
    // The stamp puts the day before the month and drops the milliseconds without rounding, so 999
    // ms still shows the same second; a tab separates the stamp from the escaped text.
    EXPECT_EQ(CommentLine("tab\there\r\nnext", clock),
              ";Comment=07/03/2026 09:05:04\ttab\\there\\nnext\r\n");
    EXPECT_EQ(CommentLine(std::string("a\0b", 3), clock),
              std::string(";Comment=07/03/2026 09:05:04\ta") + '\0' + "b\r\n");
    // A format directive typed by the user is text, not a format.
    EXPECT_EQ(CommentLine("100%s %d", clock), ";Comment=07/03/2026 09:05:04\t100%s %d\r\n");
}

TEST(DataFileLinesTest, Trailers) {
    struct Case {
        ConnectionMode mode;
        bool completed;
        int count;
        const char* line;
    };
    // A completed log reports its count, but a failed one reports only [Error]; a transfer writes
    // a zero count as it is.
    const Case cases[] = {
        {ConnectionMode::Transfer, true, 3, ";Received 3 record(s)\r\n"},
        {ConnectionMode::Transfer, false, 3, ";Transfer Stopped after 3 record(s)\r\n"},
        {ConnectionMode::Log, true, 12, ";Logging Stopped after 12 record(s)\r\n"},
        {ConnectionMode::Log, false, 12, ";Logging Stopped [Error]\r\n"},
        {ConnectionMode::Transfer, true, 0, ";Received 0 record(s)\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrailerLine(c.mode, c.completed, c.count), c.line);
    }
}

TEST(DataFileLinesTest, DiagnosticsLines) {
    // The label line of the three models with diagnostics is the column line the reader knows.
    for (InstrumentType instrument : {kMab6, kWid7, kDyk2}) {
        EXPECT_EQ(DiagnosticsStartLines(instrument),
                  std::string(";Diagnostics=Start\r\n") + kDiagnosticsColumnLine);
    }
    // LUN-3 has no diagnostics labels: eleven "Bad Mode" fields follow the start line, the first
    // prefixed with a semicolon.
    std::string badMode = ";Diagnostics=Start\r\n;Bad Mode";
    for (int i = 1; i < 11; ++i) {
        badMode += "\tBad Mode";
    }
    EXPECT_EQ(DiagnosticsStartLines(kLun3), badMode + "\r\n");

    // Each '.' becomes the given decimal separator, and CR LF is appended.
    EXPECT_EQ(DiagnosticsLine("0512\t24.8\t1.5", ','), "0512\t24,8\t1,5\r\n");
    EXPECT_EQ(DiagnosticsLine("0512\t24.8", '.'), "0512\t24.8\r\n");
}

TEST(DataFileLinesTest, MarkerAndReferenceLines) {
    EXPECT_EQ(InstrumentLine("WID7\t1234\t5.01"), ";Instrument=WID7\t1234\t5.01\r\n");
    EXPECT_EQ(RecordLine("01\t02"), "01\t02\r\n");
    EXPECT_EQ(Wid7DataStartLines(),
              ";WID7Data=Start\r\n" + ColumnLine(kWid7, ConnectionMode::Transfer));
    // Paths are written as they are, @ and percent sign included, with no formatting applied.
    EXPECT_EQ(ContinuesInLine("/data/run@05122026_143007.dat"),
              ";RecordingContinuesIn=/data/run@05122026_143007.dat\r\n");
    EXPECT_EQ(ContinuedFromLine("/data/100%d.dat"), ";RecordingContinuedFrom=/data/100%d.dat\r\n");
}

}  // namespace
}  // namespace harvold
