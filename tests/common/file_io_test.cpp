/*
 * Exercises the POSIX file helpers, which return an errno value (0 on success) and fill their
 * out-parameters. Each test works in a scratch directory it makes and discards.
 */
#include "common/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/temp_dir.h"

namespace harvold {
namespace {

TEST(FileIo, FailuresReturnTheErrnoAndLeaveNoDescriptor) {
    test::TempDir dir;
    // Starts from a valid duplicate of stderr to show that a failed OpenFile leaves the descriptor
    // invalid rather than keeping what it held.
    FileDescriptor file(::dup(STDERR_FILENO));
    EXPECT_EQ(OpenFile(dir.Path() + "/missing/x", O_RDONLY | O_CLOEXEC, 0, file), ENOENT);
    EXPECT_FALSE(file.Valid());
    EXPECT_EQ(OpenFile(dir.Path(), O_WRONLY | O_CLOEXEC, 0, file), EISDIR);

    // Reading a write-only descriptor fails with its reason, and so does
    // writing a read-only one.
    const std::string path = dir.Path() + "/f";
    ASSERT_EQ(OpenFile(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600, file), 0);
    char buffer[4];
    // Set to 99 rather than 0 so that the check proves a failing read resets the count.
    size_t got = 99;
    EXPECT_EQ(ReadSome(file.Get(), buffer, sizeof buffer, got), EBADF);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(ReadAllAt(file.Get(), 0, buffer, sizeof buffer, got), EBADF);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_FALSE(file.Valid());
    EXPECT_EQ(file.Close(), 0);  // closing twice is harmless

    ASSERT_EQ(OpenFile(path, O_RDONLY | O_CLOEXEC, 0, file), 0);
    size_t written = 99;
    EXPECT_EQ(WriteAll(file.Get(), "abc", &written), EBADF);
    EXPECT_EQ(written, 0u);
}

TEST(FileIo, ReadsStopOnlyAtTheEndOfTheFile) {
    test::TempDir dir;
    const std::string path = dir.Path() + "/f";
    FileDescriptor file;
    ASSERT_EQ(OpenFile(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600, file), 0);
    ASSERT_EQ(WriteAll(file.Get(), "0123456789"), 0);

    char buffer[16] = {};
    size_t got = 0;
    // ReadAllAt reads at an offset and succeeds at the end of the file. From offset 6 it gets the
    // 4 bytes that remain of 16 asked for, and past the end it gets none.
    EXPECT_EQ(ReadAllAt(file.Get(), 4, buffer, 3, got), 0);
    EXPECT_EQ(std::string(buffer, got), "456");
    EXPECT_EQ(ReadAllAt(file.Get(), 6, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(buffer, got), "6789");
    EXPECT_EQ(ReadAllAt(file.Get(), 20, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0u);

    // ReadSome reads from the current position. After seeking to 8 it returns "89", then an empty
    // read at the end.
    ASSERT_EQ(::lseek(file.Get(), 8, SEEK_SET), 8);
    EXPECT_EQ(ReadSome(file.Get(), buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(buffer, got), "89");
    EXPECT_EQ(ReadSome(file.Get(), buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0u);
}

}  // namespace
}  // namespace harvold
