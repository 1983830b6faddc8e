/*
 * Checks DataFileReader's line splitting against the byte-by-byte reference splitter in
 * reference::ReferenceLine, then checks its record pass: line kinds, kept record tabs, prescan
 * results and summaries, progress, open refusals, names and a KnownRecordLines source. Each test
 * writes its content into a TempDir file and opens a fresh reader, where Open returns 1 on
 * success. It then calls ReadLine or NextLine in order, comparing the text, AtEnd, LineStart,
 * LineNumber or the pass results after each call. Buffer-boundary and random cases place line ends
 * where the reader's buffered reads split them.
 */
#include "datafile/data_file_reader.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "datafile/reference_line_reader.h"
#include "export/export_test_util.h"
#include "support/checked_file.h"
#include "support/wid7_lines.h"

namespace harvold {
namespace {

using test::Lines;
using test::TempDir;
using test::WriteFile;

// One expected line: its text without the line end, whether it is the file's last line, and the
// byte offset of its first byte in the file.
struct ReferenceLine {
    std::string text;
    bool atEnd;
    std::uint64_t start;
};

// Splits the whole content with the reference splitter, which advances pos past each line it
// returns. The start offset is taken before each call, and splitting stops after a line marked
// atEnd. Empty content yields no lines.
std::vector<ReferenceLine> ReferenceLines(const std::string& file) {
    std::vector<ReferenceLine> lines;
    size_t pos = 0;
    for (;;) {
        const size_t start = pos;
        bool atEnd = false;
        std::string text = reference::ReferenceLine(file, pos, atEnd);
        // A call that consumed no bytes means nothing is left; without this check such a call
        // would be pushed as a line and the loop would repeat forever.
        if (pos == start) {
            return lines;
        }
        lines.push_back({std::move(text), atEnd, start});
        if (atEnd) {
            return lines;
        }
    }
}

// Reads exactly as many lines as the reference finds, asserting text, AtEnd and start offset after
// each one. One extra ReadLine must then give empty text with AtEnd set, and must not raise
// LineNumber.
void ExpectSameLines(const std::string& content) {
    TempDir dir;
    const std::string path = dir.File("lines.dat");
    WriteFile(path, content);
    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), 1);
    const std::vector<ReferenceLine> expected = ReferenceLines(content);
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string text(reader.ReadLine());
        ASSERT_EQ(text, expected[i].text) << "line " << i + 1;
        ASSERT_EQ(reader.AtEnd(), expected[i].atEnd) << "line " << i + 1;
        ASSERT_EQ(reader.LineStart(), expected[i].start) << "line " << i + 1;
        // LineNumber counts lines read so far, starting at 1 for the first line.
        ASSERT_EQ(reader.LineNumber(), static_cast<int>(i + 1));
    }
    // Reading past the last line returns nothing and is not counted as a line.
    EXPECT_TRUE(reader.ReadLine().empty());
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.LineNumber(), static_cast<int>(expected.size()));
}

TEST(DataFileReaderTest, LineRulesOnSmallCases) {
    // Passed as const char*, the NUL case becomes the one-byte string "x", because std::string
    // stops at the NUL; the bytes after it are tested by length below.
    const char* const cases[] = {
        "",
        "a",
        "a\r\n",
        "a\r\nb",
        "a\r\nb\r\n",
        "a\rb\r\n",      // a lone CR belongs to the line
        "a\r\r\nb\r\n",  // only the CR just before the LF is part of the line end
        "a\r",           // a CR at the end of the file
        "a\nb\r\n",      // LF alone ends a line, as files from other tools have it
        "a\nb\n",
        "\r\n\r\n",       // empty lines
        "x\0y\r\nz\r\n",  // text stops at the first NUL
    };
    for (const char* text : cases) {
        // On failure gtest prints the case's content with its control bytes escaped.
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        ExpectSameLines(text);
    }
    // The length of 7 keeps the NUL and the bytes after it, so the reader must drop "y" and still
    // find the following line "z".
    ExpectSameLines(std::string("x\0y\r\nz", 7));
    // The CR of a line's end is the last byte of a full read buffer (256 KiB),
    // its LF the first byte of the next read.
    for (const size_t length : {size_t{256 * 1024 - 1}, size_t{2 * 256 * 1024 - 1}}) {
        // With 262143 'b's the CR sits at offset 262143, the last byte of the first 256 KiB read,
        // and the LF at 262144; the second length does the same at the end of the second read.
        ExpectSameLines(std::string(length, 'b') + "\r\nz\r\n");
        // Here only the first CR is the last byte of a read; the second CR and the LF come in the
        // next one. The line must keep exactly one CR, as in "a\r\r\n".
        ExpectSameLines(std::string(length, 'b') + "\r\r\nz\n");
    }
}

// The tricky cases again with their lines written out, so that the reader
// and the reference cannot share a mistake.
TEST(DataFileReaderTest, TrickyCasesGiveTheseLines) {
    struct Case {
        std::string content;
        std::vector<ReferenceLine> lines;
    };
    // Starts count every byte before the line. In "a\nb\r\nc", "b" starts at 2 after "a\n", and
    // "c" at 5 after "b\r\n". In the NUL case, "z" starts at 5 because the skipped "\0y\r\n" still
    // counts.
    const Case cases[] = {
        {"a\r\r\nb\r\n", {{"a\r", false, 0}, {"b", true, 4}}},
        {"a\rb\r\n", {{"a\rb", true, 0}}},
        {"a\r", {{"a\r", true, 0}}},
        {"a\nb\r\nc", {{"a", false, 0}, {"b", false, 2}, {"c", true, 5}}},
        {"a\nb\n", {{"a", false, 0}, {"b", true, 2}}},
        {std::string("x\0y\r\nz\r\n", 8), {{"x", false, 0}, {"z", true, 5}}},
        {std::string("x\0y\r\nz", 6), {{"x", false, 0}, {"z", true, 5}}},
        {"\r\n\r\n", {{"", false, 0}, {"", true, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.content));
        TempDir dir;
        WriteFile(dir.File("lines.dat"), c.content);
        DataFileReader reader;
        ASSERT_EQ(reader.Open(dir.File("lines.dat")), 1);
        for (size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i + 1));
            EXPECT_EQ(std::string(reader.ReadLine()), c.lines[i].text);
            EXPECT_EQ(reader.AtEnd(), c.lines[i].atEnd);
            EXPECT_EQ(reader.LineStart(), c.lines[i].start);
        }
        EXPECT_TRUE(reader.ReadLine().empty());
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(reader.LineNumber(), static_cast<int>(c.lines.size()));
    }
}

// The fixed seed makes every run build the same four files, so a failure can be repeated.
TEST(DataFileReaderTest, BufferedReadingMatchesByteRulesOnRandomFiles) {
    std::mt19937 random(20261212);
    const char alphabet[] = {'a', '\t', ';', '\r', '\n', '\0', 'Z'};
    for (int round = 0; round < 4; ++round) {
        std::string content;
        // Long lines cross and outgrow the read buffer; short ones pile up
        // so CR and LF land on every buffer boundary.
        while (content.size() < 1'500'000) {
            // About one line in fifty is 200,000 to 599,999 bytes, longer than a read buffer; the
            // rest are 0 to 89 bytes.
            const bool longLine = random() % 50 == 0;
            const size_t length = longLine ? 200'000 + random() % 400'000 : random() % 90;
            for (size_t i = 0; i < length; ++i) {
                // About one byte in eight comes from the alphabet, so lines also hold stray CRs,
                // LF-only ends and NULs besides the CRLF appended below.
                content += random() % 8 == 0 ? alphabet[random() % sizeof alphabet] : 'b';
            }
            content += "\r\n";
        }
        // Odd rounds drop the final LF, so the file's last byte is a CR that must stay in the last
        // line's text.
        if (round % 2 == 1) {
            content.pop_back();  // ends in a lone CR
        }
        ExpectSameLines(content);
    }
}

// Expects a line of three times kMaxLineLength bytes to stop the pass with kReaderLineError.
// Classifier keeps only its first 256 bytes. The next ReadLine resumes at "after", which starts at
// huge.size() + 2, just past the long line's CRLF.
TEST(DataFileReaderTest, OverLongLineIsAnErrorLineAndReadingGoesOn) {
    TempDir dir;
    const std::string path = dir.File("long.dat");
    const std::string huge(3 * kMaxLineLength, 'x');
    WriteFile(path, huge + "\r\nafter\r\n");
    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), 1);
    EXPECT_EQ(reader.NextLine(), FileLineKind::PassStopped);
    EXPECT_EQ(reader.Status(), kReaderLineError);
    EXPECT_EQ(reader.Classifier().RawLine(), std::string(256, 'x'));
    EXPECT_EQ(reader.ReadLine(), "after");
    EXPECT_EQ(reader.LineStart(), huge.size() + 2);
    EXPECT_TRUE(reader.AtEnd());
}

// The export takes the tabs the reader found while counting a record's
// fields; they must be every tab of the line, in order, whatever its length
// and wherever the line lies in the read buffer.
TEST(DataFileReaderTest, RecordTabsAreEveryTabOfTheRecord) {
    std::vector<std::string> records;
    std::mt19937 random(18);
    // Seventy records of length 1 to 70, about a third of their bytes tabs, so tabs fall at every
    // position relative to the line and to each other.
    for (size_t length = 1; length <= 70; ++length) {
        std::string line;
        for (size_t i = 0; i < length; ++i) {
            line += random() % 3 == 0 ? '\t' : static_cast<char>('0' + random() % 10);
        }
        records.push_back(line);
    }
    records.push_back(std::string(40, '\t'));
    // Exactly kKeptTabs tabs must still be returned; the next record has one more, and RecordTabs
    // is expected to be empty for it.
    records.push_back(std::string(DataFileReader::kKeptTabs, '\t') + "1");
    records.push_back(std::string(DataFileReader::kKeptTabs + 1, '\t') + "1");
    // Longer than the read buffer: gathered apart, with nothing readable after it.
    const std::string gathered = "1\t" + std::string(300 * 1024, '2') + "\t3\t";
    records.push_back(gathered);
    records.emplace_back("4\t5");
    // The header line comes first so that the records are classified as records of a known
    // instrument; NextLine reports it as TransferHeader, and it has no record tabs.
    std::string content = ";MAB-6 Data\n";
    for (const std::string& record : records) {
        // Either line end; the last line has none.
        content += record + (record.size() % 2 == 0 ? "\r\n" : "\n");
    }
    // The last record "4\t5" has odd length and so ends in a single LF, which this removes; the
    // file then ends without a line end.
    content.resize(content.size() - 1);
    TempDir dir;
    const std::string path = dir.File("tabs.dat");
    WriteFile(path, content);
    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), 1);
    EXPECT_EQ(reader.NextLine(), FileLineKind::TransferHeader);
    EXPECT_FALSE(reader.RecordTabs());
    for (const std::string& record : records) {
        SCOPED_TRACE(record.size());
        ASSERT_EQ(reader.NextLine(), FileLineKind::Record);
        ASSERT_EQ(reader.Line(), record);
        std::vector<std::uint32_t> expected;
        // Expected tabs are byte offsets within the line, in ascending order.
        for (size_t i = 0; i < record.size(); ++i) {
            if (record[i] == '\t') {
                expected.push_back(static_cast<std::uint32_t>(i));
            }
        }
        const auto tabs = reader.RecordTabs();
        if (expected.size() > DataFileReader::kKeptTabs) {
            EXPECT_FALSE(tabs);
        } else {
            ASSERT_TRUE(tabs);
            EXPECT_EQ(std::vector<std::uint32_t>(tabs->begin(), tabs->end()), expected);
        }
        // The record longer than the read buffer is expected to report 0 readable bytes after it;
        // every other record reports kReadableAfterLine.
        EXPECT_EQ(reader.ReadableAfterLine(),
                  record == gathered ? 0u : DataFileReader::kReadableAfterLine);
    }
    EXPECT_TRUE(reader.AtEnd());
}

// One prescan case: a name for the failure trace, the file content, the return expected from
// Prescan, and the exact Summary text expected afterwards.
struct PassCase {
    const char* name;
    std::string content;
    int prescan;
    std::string summary;
};

TEST(DataFileReaderTest, CheckingPassStatusesAndSummaries) {
    const std::string& cols = test::kWid7Columns;
    const std::string& rec = test::kWid7Record;
    const std::string alternate =
        ";Day\tMonth\tHour\tMinute\tSecond\tZero\tCO2M\tCO2LIN\tCO2AV\tMB\tAnT\tInput A\tInput "
        "B\tInput C\tInput D\tInput E\tATMP";
    std::vector<std::string> twelve = {";WID-7 Data", ";SoftwareVersion=1.05", cols};
    for (int i = 0; i < 12; ++i) {
        twelve.push_back(rec);
    }
    twelve.push_back(";Received 12 record(s)");
    std::string twelveText;
    for (const std::string& line : twelve) {
        twelveText += line + "\r\n";
    }
    // Builds the summary expected when the pass stops at a line: the line number, the status, the
    // line text as shown in the summary, and the cause sentence.
    const auto error = [](int line, int status, const std::string& text, const char* cause) {
        return "Errors processing file\r\nLine " + std::to_string(line) +
               ", Error = " + std::to_string(status) + "\r\nLine = '" + text + "'\r\n" + cause;
    };
    const char* const noHeader = "No header line names the instrument before this line.";
    const char* const wrongType = "This instrument does not write files of this logging type.";
    const char* const wrongColumns = "The column line belongs to another instrument.";
    const char* const misplaced = "A block marker is out of place.";
    const char* const unknownLine = "The line is none that this program writes into a data file.";
    const PassCase cases[] = {
        {"wid7 transfer", twelveText, 1, "WID-7 [Data Dump]\r\n12 Records"},
        {"header only", Lines({";Logged WID-7 Data", ";SoftwareVersion=1.05", cols}), 1,
         "WID-7 [Logged Data]\r\n0 Records"},
        {"empty file", "", 1, error(0, 10, "", noHeader)},
        {"records without header", Lines({rec, rec}), 1, error(2, 10, rec, noHeader)},
        {"kolva3 logged", Lines({";Logged KOLVA-3 Data", rec}), 0,
         error(1, 1002, ";Logged KOLVA-3 Data", wrongType)},
        {"lun3 transfer", Lines({";LUN-3 Data", rec}), 0, error(1, 1002, ";LUN-3 Data", wrongType)},
        {"unknown instrument", Lines({";UFO-1 Data", rec}), 0,
         error(1, 1001, ";UFO-1 Data", "The header names no instrument that this program knows.")},
        {"raw data", Lines({";WID-7 Raw Data", rec}), 0,
         error(1, 1000, ";WID-7 Raw Data",
               "This is a raw copy (.org); export its data file (.dat) instead.")},
        {"columns of another model", Lines({";VOQ Data", cols, rec}), 0,
         error(2, 1003, cols, wrongColumns)},
        {"columns before header", Lines({cols, ";WID-7 Data"}), 0,
         error(1, 1003, cols, wrongColumns)},
        {"diagnostics end alone", Lines({";WID-7 Data", ";Diagnostics=End", rec}), 0,
         error(2, 1005, ";Diagnostics=End", misplaced)},
        {"wid7 block in wid7", Lines({";WID-7 Data", ";WID7Data=Start", rec}), 0,
         error(2, 1005, ";WID7Data=Start", misplaced)},
        {"diagnostics in voq", Lines({";VOQ Data", ";Diagnostics=Start", rec}), 0,
         error(2, 1005, ";Diagnostics=Start", misplaced)},
        {"nested blocks", Lines({";DYK-2 Data", ";WID7Data=Start", ";Diagnostics=Start", rec}), 0,
         error(3, 1005, ";Diagnostics=Start", misplaced)},
        {"wid7 columns outside block", Lines({";DYK-2 Data", cols, rec}), 0,
         error(2, 1003, cols, wrongColumns)},
        // the column line other sources write for the LUN-3 and the MAB-6 only
        {"alternate columns in a lun3 log", Lines({";Logged LUN-3 Data", alternate}), 1,
         "LUN-3 [Logged Data]\r\n0 Records"},
        {"alternate columns in a mab6 log", Lines({";Logged MAB-6 Data", alternate}), 1,
         "MAB-6 [Logged Data]\r\n0 Records"},
        {"alternate columns in a voq log", Lines({";Logged VOQ Data", alternate, rec}), 0,
         error(2, 1003, alternate, wrongColumns)},
        {"semicolon in record", Lines({";WID-7 Data", "1\t2;3", rec}), 0,
         error(2, 0, "1\t2;3", unknownLine)},
        {"unknown comment line", Lines({";WID-7 Data", ";note", rec}), 0,
         error(2, 0, ";note", unknownLine)},
        {"error on the last line", Lines({";WID-7 Data", rec, ";note"}), 1,
         error(3, 0, ";note", unknownLine)},
        {"trailer before the end", Lines({";WID-7 Data", rec, ";Received 1 record(s)", rec}), 0,
         "WID-7 [Data Dump]\r\n1 Records"},
        {"empty line before the end", Lines({";WID-7 Data", rec, "", rec}), 0,
         "WID-7 [Data Dump]\r\n1 Records"},
        {"empty line at the end", Lines({";WID-7 Data", rec, ""}), 1,
         "WID-7 [Data Dump]\r\n1 Records"},
        {"no line end at the end", ";WID-7 Data\r\n" + rec, 1, "WID-7 [Data Dump]\r\n1 Records"},
        {"lone CR in a header", Lines({";WID-7 Data\rx", rec}), 0,
         error(1, 0, ";WID-7 Data\\x0dx", unknownLine)},
        {"own log with instrument and comments",
         Lines({";Logged WID-7 Data", ";Instrument=WID7\t1234\t5.01", cols,
                ";Comment=01/02/2026 10:00:00\tthe Raw Data of plot 3", rec,
                ";Logging Stopped after 1 record(s)"}),
         1, "WID-7 [Logged Data]\r\n1 Records"},
        {"transfer stopped goes on",
         Lines({";WID-7 Data", ";Transfer Stopped after 0 record(s)", rec}), 1,
         "WID-7 [Data Dump]\r\n1 Records"},
        {"dyk2 with a wid7 block",
         Lines({";DYK-2 Data", ";WID7Data=Start", cols, rec, rec, ";WID7Data=End", rec,
                ";Received 3 record(s)"}),
         1, "DYK-2 [Data Dump]\r\n1 Records\r\n2 WID-7 Records"},
        {"mab6 diagnostics",
         Lines({";Logged MAB-6 Data", ";Diagnostics=Start",
                ";CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC\tmvD\tmvE\tATMP", "1\t2",
                ";Diagnostics=End", rec, ";Logging Stopped"}),
         1, "MAB-6 [Logged Data]\r\n1 Records\r\n1 Diagnostics"},
        // Control bytes reach the summary escaped, never raw.
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\0\0;\xff\r\n",
                     12),
         1, error(1, 0, "\\x7fELF\\x02\\x01", "The line holds a NUL byte; the file is damaged.")},
    };
    // CheckedFile opens the content as a file and runs the pass; its opened and prescan fields are
    // compared here, along with PrescanOk and the summary of its reader.
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::CheckedFile file(c.content);
        ASSERT_EQ(file.opened, 1);
        EXPECT_EQ(file.prescan, c.prescan);
        EXPECT_EQ(file.reader.PrescanOk(), c.prescan == 1);
        EXPECT_EQ(file.reader.Summary(), c.summary);
    }
}

TEST(DataFileReaderTest, ProgressEveryTenthLine) {
    TempDir dir;
    const std::string path = dir.File("progress.dat");
    std::string content = ";WID-7 Data\r\n";
    for (int i = 0; i < 24; ++i) {
        content += test::kWid7Record + "\r\n";
    }
    WriteFile(path, content);
    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), 1);
    test::ProgressRecorder progress;
    EXPECT_EQ(reader.Prescan(&progress), 1);
    EXPECT_EQ(progress.texts,
              (std::vector<std::string>{"Processing Line 10", "Processing Line 20"}));
}

// One reader is opened again after each refusal, so a failed Open must leave it ready for the
// next; OpenErrorNumber holds the errno of the last refusal.
TEST(DataFileReaderTest, OpenRefusesWhatCannotBeRead) {
    TempDir dir;
    DataFileReader reader;
    EXPECT_EQ(reader.Open(dir.File("missing.dat")), 0);
    EXPECT_EQ(reader.OpenErrorNumber(), ENOENT);
    EXPECT_EQ(reader.Open(dir.Path()), 0);
    EXPECT_EQ(reader.OpenErrorNumber(), EISDIR);
    // Mode 0 does not stop root from reading, so the unreadable-file case only runs for other
    // users.
    if (::geteuid() != 0) {
        const std::string locked = dir.File("locked.dat");
        WriteFile(locked, ";WID-7 Data\r\n");
        ::chmod(locked.c_str(), 0);
        EXPECT_EQ(reader.Open(locked), 0);
    }
    // A file another export is writing is not opened.
    const std::string busy = dir.File("busy.dat");
    WriteFile(busy, ";WID-7 Data\r\n");
    const int writer = ::open(busy.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // An exclusive flock held through another descriptor makes Open refuse with EBUSY; once that
    // descriptor is closed the same file opens.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    EXPECT_EQ(reader.Open(busy), 0);
    EXPECT_EQ(reader.OpenErrorNumber(), EBUSY);
    ::close(writer);
    EXPECT_EQ(reader.Open(busy), 1);
}

// Unknown values are named with their number in brackets.
TEST(DataFileReaderTest, Names) {
    EXPECT_EQ(DataFileReader::InstrumentName(kKolva3), "KOLVA-3");
    EXPECT_EQ(DataFileReader::InstrumentName(kDyk2), "DYK-2");
    EXPECT_EQ(DataFileReader::InstrumentName(kUnknownInstrument), "UNKNOWN Instrument [-10]");
    EXPECT_EQ(DataFileReader::LoggingTypeName(FileLineKind::LoggedHeader), "Logged Data");
    EXPECT_EQ(DataFileReader::LoggingTypeName(FileLineKind::TransferHeader), "Data Dump");
    EXPECT_EQ(DataFileReader::LoggingTypeName(FileLineKind::None), "Unknown Logging Type [-100]");
}

// Known record lines are taken at their word, and only those: their tabs are
// not looked for, and lines the other scan does not know are scanned.
TEST(DataFileReaderTest, KnownRecordLinesAreNotScannedAgain) {
    // Answers tab counts by the line's start offset and records the text of every line it is asked
    // about, so the test can count which lines reached it.
    class Known final : public KnownRecordLines {
      public:
        std::optional<std::size_t> TabsOf(std::uint64_t start, std::string_view line) override {
            asked.emplace_back(line);
            const auto found = tabs.find(start);
            return found != tabs.end() ? std::optional<std::size_t>(found->second) : std::nullopt;
        }
        std::map<std::uint64_t, std::size_t> tabs;
        std::vector<std::string> asked;
    };
    std::string content = test::kWid7LogHeader;
    std::vector<std::uint64_t> starts;
    for (std::size_t n = 0; n < 3; ++n) {
        starts.push_back(content.size());
        content += test::Wid7RecordLine(n, n, 380, 1);
    }
    content +=
        ";Diagnostics=Start\r\n;CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC"
        "\tmvD\tmvE\tATMP\r\n0512\t0634\t0255\t0400\t21.5\t0.01\t0.02\t0.03\t0.04\t0.05"
        "\t1003\r\n;Diagnostics=End\r\n";
    starts.push_back(content.size());
    content += test::Wid7RecordLine(3, 3, 380, 1);
    TempDir dir;
    const std::string path = dir.File("known.dat");
    WriteFile(path, content);
    Known known;
    // The first record gets its true count of 18 tabs; the fourth gets a false count of 3, to show
    // that the answer is taken without a scan.
    known.tabs = {{starts[0], 18}, {starts[3], 3}};
    DataFileReader reader;
    ASSERT_EQ(reader.Open(path), 1);
    reader.SetKnownRecordLines(&known);
    // Skips the three lines of kWid7LogHeader before the first record.
    for (int header = 0; header < 3; ++header) {
        reader.NextLine();
    }
    ASSERT_EQ(reader.NextLine(), FileLineKind::Record);
    // The known first record's tabs were not scanned, so none are kept; the unknown second record
    // is scanned and yields all 18.
    EXPECT_FALSE(reader.RecordTabs());
    ASSERT_EQ(reader.NextLine(), FileLineKind::Record);
    ASSERT_TRUE(reader.RecordTabs());
    EXPECT_EQ(reader.RecordTabs()->size(), 18u);
    ASSERT_EQ(reader.NextLine(), FileLineKind::Record);
    // Skips the four diagnostics block lines, which are not records of this instrument and are
    // never asked about.
    for (int block = 0; block < 4; ++block) {
        reader.NextLine();
    }
    // A tab count the other scan got wrong is taken as the line's.
    EXPECT_EQ(reader.NextLine(), FileLineKind::PassStopped);
    // 3 tabs give 4 fields, and that count stops the pass. The four questions are one for each
    // record line, each asked once.
    EXPECT_EQ(reader.StopCause(), "The line has 4 fields; a WID-7 record has 19.");
    // Neither header, column nor block lines were asked for.
    EXPECT_EQ(known.asked.size(), 4u);
}
}  // namespace
}  // namespace harvold
