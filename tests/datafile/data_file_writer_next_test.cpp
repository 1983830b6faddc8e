// Moving on to the next pair of files: they exist before the old files name
// them, and they are gone again when the move never happens.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "datafile/data_file_writer.h"
#include "datafile/temp_dir.h"

namespace harvold {
namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DataFileWriterNextTest, NextFilesExistFirstAndTakeOverOnSwitch) {
    TempDir dir;
    DataFileWriter writer;
    writer.SetWriteThrough(true);
    ASSERT_TRUE(writer.Open(dir.Path("a.dat"), dir.Path("a.org")));
    ASSERT_TRUE(writer.OpenNext(dir.Path("b.dat"), dir.Path("b.org")));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("b.dat")));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("b.org")));
    ASSERT_TRUE(writer.WriteData("old\r\n"));
    ASSERT_TRUE(writer.SwitchToNext());
    EXPECT_EQ(writer.Path(DataFileWriter::kDataFile), dir.Path("b.dat"));
    ASSERT_TRUE(writer.WriteData("new\r\n"));
    ASSERT_TRUE(writer.WriteRaw("raw\r\n"));
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Contents(dir.Path("a.dat")), "old\r\n");
    EXPECT_EQ(Contents(dir.Path("b.dat")), "new\r\n");
    EXPECT_EQ(Contents(dir.Path("b.org")), "raw\r\n");
}

TEST(DataFileWriterNextTest, UnusedNextFilesAreRemovedAndAFailedOneChangesNothing) {
    TempDir dir;
    DataFileWriter writer;
    ASSERT_TRUE(writer.Open(dir.Path("a.dat"), ""));
    ASSERT_TRUE(writer.OpenNext(dir.Path("b.dat"), ""));
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(std::filesystem::exists(dir.Path("b.dat")));

    // The raw copy's file cannot be made: neither is left, the open pair stays.
    ASSERT_TRUE(writer.Open(dir.Path("a.dat"), ""));
    EXPECT_FALSE(writer.OpenNext(dir.Path("c.dat"), dir.Path("missing/c.org")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("c.dat")));
    EXPECT_EQ(writer.LastFailure().path, dir.Path("missing/c.org"));
    EXPECT_EQ(writer.LastFailure().errorNumber, ENOENT);
    EXPECT_EQ(writer.Path(DataFileWriter::kDataFile), dir.Path("a.dat"));
    EXPECT_TRUE(writer.Close());
}

}  // namespace
}  // namespace harvold
