// The export's output takes the target's name only when complete; what the
// name pointed at before (a link, a device, the file's permissions) is kept.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "export/export_file_writer.h"
#include "export/export_formatter.h"
#include "export_test_util.h"

namespace harvold {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

bool WriteOneLine(ExportFileWriter& writer) {
    ExportRecordFormatter formatter;
    formatter.KeepAsIs("new");
    return writer.WriteLine(FileLineKind::Record, formatter, ExportOptions());
}

TEST(ExportReplaceTest, NothingChangesBeforeCloseAndAbandonLeavesNoTrace) {
    TempDir dir;
    const std::string target = dir.File("out.tab");
    WriteFile(target, "old\r\n");
    {
        ExportFileWriter writer;
        ASSERT_TRUE(writer.Open(target));
        ASSERT_TRUE(WriteOneLine(writer));
        EXPECT_EQ(ReadFile(target), "old\r\n");
        writer.Abandon();
    }
    {
        ExportFileWriter writer;
        ASSERT_TRUE(writer.Open(target));
        ASSERT_TRUE(WriteOneLine(writer));
        // Destroyed without Close: an unfinished export is dropped.
    }
    EXPECT_EQ(ReadFile(target), "old\r\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(ExportReplaceTest, CloseReplacesThroughLinksAndKeepsPermissions) {
    TempDir dir;
    const std::string real = dir.File("real.tab");
    const std::string link = dir.File("link.tab");
    WriteFile(real, "old\r\n");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    ExportFileWriter writer;
    ASSERT_TRUE(writer.Open(link));
    ASSERT_TRUE(WriteOneLine(writer));
    ASSERT_TRUE(writer.Close());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "new\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(ExportReplaceTest, DevicesAreWrittenNotReplaced) {
    TempDir dir;
    const std::string link = dir.File("null.tab");
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    ExportFileWriter writer;
    ASSERT_TRUE(writer.Open(link));
    ASSERT_TRUE(WriteOneLine(writer));
    EXPECT_TRUE(writer.Close());
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    // A device that cannot take the text fails with its reason.
    ASSERT_TRUE(writer.Open("/dev/full"));
    ASSERT_TRUE(WriteOneLine(writer));
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(writer.Status(), kWriterFailed);
    EXPECT_EQ(writer.ErrorNumber(), ENOSPC);
}

// Lines go out in blocks that another thread writes: several megabytes, one
// line longer than a block among them, arrive whole and in order, and a device
// that fills up fails with its reason however many blocks were handed over.
TEST(ExportReplaceTest, ManyBlocksArriveInOrderAndAFullDeviceFails) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40000; ++i) {
        lines.push_back("line " + std::to_string(i) +
                        std::string(static_cast<size_t>(i % 97), 'x'));
        if (i == 20000) {
            lines.push_back(std::string(1500 * 1024, 'L'));
        }
    }
    std::string expected;
    for (const std::string& line : lines) {
        expected += line + "\r\n";
    }
    const auto writeAll = [&](ExportFileWriter& writer) {
        ExportRecordFormatter formatter;
        for (const std::string& line : lines) {
            formatter.KeepAsIs(line);
            if (!writer.WriteLine(FileLineKind::Record, formatter, ExportOptions())) {
                return false;
            }
        }
        return writer.Close();
    };
    TempDir dir;
    ExportFileWriter writer;
    ASSERT_TRUE(writer.Open(dir.File("big.tab")));
    ASSERT_TRUE(writeAll(writer));
    EXPECT_EQ(ReadFile(dir.File("big.tab")), expected);

    ASSERT_TRUE(writer.Open("/dev/full"));
    EXPECT_FALSE(writeAll(writer));
    EXPECT_EQ(writer.Status(), kWriterFailed);
    EXPECT_EQ(writer.ErrorNumber(), ENOSPC);
    writer.Abandon();
    EXPECT_EQ(writer.ErrorNumber(), ENOSPC);
}

}  // namespace
}  // namespace harvold
