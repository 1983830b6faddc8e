// Moving on to the next pair of files: they exist before the old files name
// them, and they are gone again when the move never happens.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "datafile/data_file_writer.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

namespace harvold {
namespace {

using test::TempDir;

using test::ReadFile;

TEST(DataFileWriterNextTest, NextFilesExistFirstAndTakeOverOnSwitch) {
    TempDir dir;
    DataFileWriter writer;
    writer.SetWriteThrough(true);
    ASSERT_TRUE(writer.Open(dir.File("a.dat"), dir.File("a.org")));
    ASSERT_TRUE(writer.OpenNext(dir.File("b.dat"), dir.File("b.org")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("b.dat")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("b.org")));
    ASSERT_TRUE(writer.WriteData("old\r\n"));
    ASSERT_TRUE(writer.SwitchToNext());
    EXPECT_EQ(writer.Path(DataFileWriter::kDataFile), dir.File("b.dat"));
    ASSERT_TRUE(writer.WriteData("new\r\n"));
    ASSERT_TRUE(writer.WriteRaw("raw\r\n"));
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(ReadFile(dir.File("a.dat")), "old\r\n");
    EXPECT_EQ(ReadFile(dir.File("b.dat")), "new\r\n");
    EXPECT_EQ(ReadFile(dir.File("b.org")), "raw\r\n");
}

TEST(DataFileWriterNextTest, UnusedNextFilesAreRemovedAndAFailedOneChangesNothing) {
    TempDir dir;
    DataFileWriter writer;
    ASSERT_TRUE(writer.Open(dir.File("a.dat"), ""));
    ASSERT_TRUE(writer.OpenNext(dir.File("b.dat"), ""));
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.dat")));

    // The raw copy's file cannot be made: neither is left, the open pair stays.
    ASSERT_TRUE(writer.Open(dir.File("a.dat"), ""));
    EXPECT_FALSE(writer.OpenNext(dir.File("c.dat"), dir.File("missing/c.org")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("c.dat")));
    EXPECT_EQ(writer.LastFailure().path, dir.File("missing/c.org"));
    EXPECT_EQ(writer.LastFailure().errorNumber, ENOENT);
    EXPECT_EQ(writer.Path(DataFileWriter::kDataFile), dir.File("a.dat"));
    EXPECT_TRUE(writer.Close());
}

}  // namespace
}  // namespace harvold
