#include "review/record_read_ahead.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/text_files.h"
#include "support/wid7_lines.h"

namespace harvold {
namespace {

using test::TempDir;
using test::WriteFile;

// A line as the pass hands it over: where it starts, and its text without
// the line break and from a NUL on.
struct PassedLine {
    std::uint64_t start = 0;
    std::string text;
};

// A WID-7 log whose lines come in the shapes a file may hold them: LF as well
// as CR LF ends, comments, Diagnostics lines, a NUL inside a record, a value
// that does not read, and a line longer than any record.
std::vector<PassedLine> WriteLog(const std::string& path, std::size_t records) {
    std::string text = test::kWid7LogHeader;
    std::vector<PassedLine> lines;
    const auto add = [&](std::string line, bool crlf) {
        PassedLine passed{text.size(), line.substr(0, line.find('\0'))};
        text += line + (crlf ? "\r\n" : "\n");
        lines.push_back(passed);
    };
    for (std::size_t n = 0; n < records; ++n) {
        std::string line = test::Wid7RecordLine(n, n, 380 + n % 97, 1 + n / 3 % 2 * 2);
        line.resize(line.size() - 2);
        if (n % 101 == 5) {
            line[20] = '\0';
        } else if (n % 103 == 7) {
            line.replace(line.find("08.5"), 4, "8x.5");
        }
        add(line, n % 2 == 0);
        if (n % 997 == 996) {
            add(";Diagnostics=Start", true);
            add("0512\t0634\t0255\t0400\t21.5\t0.01\t0.02\t0.03\t0.04\t0.05\t1003", true);
            add(";Diagnostics=End", true);
        }
        if (n % 5003 == 5002) {
            add(";Comment=01/01/2026 00:00:00\t" + std::string(9000, 'c'), true);
        }
    }
    EXPECT_TRUE(WriteFile(path, text)) << path;
    return lines;
}

// What the pass would read from the line itself.
std::optional<RecordValues> ReadWhole(const std::string& line) {
    RecordLineCuts cuts;
    CutRecordLine(kWid7, 1, line, cuts);
    RecordValues values;
    if (!ParseWholeCutRecordLine(kWid7, 1, line, cuts, true, values)) {
        return std::nullopt;
    }
    return values;
}

struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

FileId IdOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Asks for the lines in order, 0.2 ms apart, until the other thread
// gives values: it runs, and goes on ahead of the pass. The index of the
// first line with values, or the number of lines.
std::size_t AwaitValues(RecordReadAhead& ahead, const std::vector<PassedLine>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (ahead.ValuesAt(lines[i].start, lines[i].text, kWid7, 1) != nullptr) {
            return i;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return lines.size();
}

TEST(RecordReadAheadTest, GivesOnlyTheValuesOfTheBytesThePassRead) {
    TempDir dir;
    const std::string path = dir.File("log.dat");
    const std::vector<PassedLine> lines = WriteLog(path, 60'000);
    const FileId id = IdOf(path);
    // The pass asks for every line, for every few, or jumps far ahead (as it
    // does where it has read the lines itself).
    for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{20'011}}) {
        SCOPED_TRACE(step);
        RecordReadAhead ahead(path, id.device, id.inode, lines[0].start, kWid7, 1);
        const std::size_t first = AwaitValues(ahead, lines);
        ASSERT_LT(first, lines.size());
        for (std::size_t i = first + 1; i < lines.size(); i += step) {
            const PassedLine& line = lines[i];
            // Other bytes at the same place (a file written over) get
            // nothing: every other line is asked for so.
            if (i % 2 == 0 && !line.text.empty() && line.text.front() != ';') {
                std::string other = line.text;
                other.back() = other.back() == '1' ? '3' : '1';
                EXPECT_EQ(ahead.TabsOf(line.start, other), std::nullopt) << line.text;
                EXPECT_EQ(ahead.ValuesAt(line.start, other, kWid7, 1), nullptr) << line.text;
                continue;
            }
            const std::optional<std::size_t> tabs = ahead.TabsOf(line.start, line.text);
            const RecordValues* values = ahead.ValuesAt(line.start, line.text, kWid7, 1);
            // Another model or the other layout get no values.
            EXPECT_EQ(ahead.ValuesAt(line.start, line.text, kMab6, 1), nullptr);
            EXPECT_EQ(ahead.ValuesAt(line.start, line.text, kWid7, 0), nullptr);
            EXPECT_EQ(tabs.has_value(), values != nullptr) << line.text;
            if (values != nullptr) {
                const std::optional<RecordValues> expected = ReadWhole(line.text);
                ASSERT_TRUE(expected.has_value()) << line.text;
                EXPECT_EQ(*values, *expected) << line.text;
                EXPECT_EQ(*tabs, static_cast<std::size_t>(
                                     std::count(line.text.begin(), line.text.end(), '\t')));
            }
        }
    }
}

TEST(RecordReadAheadTest, ReadsNothingOfAnotherFileAndStopsWhereverItIs) {
    TempDir dir;
    const std::string path = dir.File("log.dat");
    const std::vector<PassedLine> lines = WriteLog(path, 40'000);
    const FileId id = IdOf(path);
    {
        // Another file now at the path than the one the pass reads.
        RecordReadAhead ahead(path, id.device, id.inode + 1, lines[0].start, kWid7, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const PassedLine& line : lines) {
            ASSERT_EQ(ahead.ValuesAt(line.start, line.text, kWid7, 1), nullptr);
        }
    }
    {
        // Its batches full and none taken back: the thread waits, and ends
        // when the pass is done.
        RecordReadAhead ahead(path, id.device, id.inode, lines[0].start, kWid7, 1);
        ASSERT_LT(AwaitValues(ahead, lines), lines.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A file without a single line break is passed over as one long line.
    const std::string endless = dir.File("endless.dat");
    ASSERT_TRUE(WriteFile(endless, std::string(3 * 1024 * 1024, '1')));
    const FileId endlessId = IdOf(endless);
    RecordReadAhead ahead(endless, endlessId.device, endlessId.inode, 0, kWid7, 1);
    EXPECT_EQ(ahead.ValuesAt(0, "1", kWid7, 1), nullptr);
}

}  // namespace
}  // namespace harvold
