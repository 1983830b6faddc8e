/*
 * Checks DataFileWriter, which writes a data file and an optional raw copy. Text is held in memory
 * until more than 2000 characters are pending or Close, unless write-through is on. Tests cover
 * the periodic sync in write-through mode, failures from full devices, file-size limits and sync
 * errors, and the rules of Open, Close and Path. FakeSystem stands in for the clock and the sync
 * call through the writer's SystemHooks, and FileSizeLimit makes writes fail part way.
 */
#include "datafile/data_file_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"
#include "support/text_files.h"

namespace harvold {
namespace {

using test::TempDir;

using namespace std::chrono_literals;

using test::ReadFile;

// Time that moves only when the test says so, and a record of every sync.
struct FakeSystem {
    // Starts at the clock's epoch and moves only when a test assigns it.
    std::chrono::steady_clock::time_point now{};
    int syncs = 0;
    int syncError = 0;  // errno to fail the syncs with; 0 lets them succeed

    // The hooks capture this, so the FakeSystem must outlive the writer built from them. The sync
    // hook counts each call, sets errno to syncError, and returns -1 when that is nonzero.
    DataFileWriter::SystemHooks Hooks() {
        return {[this] { return now; },
                [this](int) {
                    ++syncs;
                    errno = syncError;
                    return syncError == 0 ? 0 : -1;
                }};
    }
};

// Lowers the file-size limit so that writes past it fail with EFBIG, as a
// full disk would fail them; restores the limit afterwards.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The default action for SIGXFSZ ends the process; ignored, a write past the limit fails
        // with EFBIG and the test goes on.
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        Set(bytes);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
    // Changes only the soft limit and keeps the saved hard limit, so the limit can be raised again
    // later, up to RLIM_INFINITY as below.
    void Set(rlim_t bytes) {
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }

  private:
    rlimit saved_{};
};

TEST(DataFileWriterTest, BufferedTextReachesTheFileAfter2000CharactersOrAtClose) {
    TempDir dir;
    const std::string path = dir.File("t.dat");
    DataFileWriter writer;
    ASSERT_TRUE(writer.Open(path, ""));

    const std::string first(1500, 'a');
    const std::string second(500, 'b');
    ASSERT_TRUE(writer.WriteData(first));
    ASSERT_TRUE(writer.WriteData(second));
    // 1500 + 500 is exactly 2000 pending characters, which stay in memory; the 2001st below
    // flushes all of them.
    EXPECT_EQ(ReadFile(path), "") << "exactly 2000 pending characters stay in memory";

    ASSERT_TRUE(writer.WriteData("c"));
    EXPECT_EQ(ReadFile(path), first + second + "c");

    ASSERT_TRUE(writer.WriteData("tail\r\n"));
    // After the flush the pending count starts again, so "tail\r\n" waits until Close.
    EXPECT_EQ(ReadFile(path), first + second + "c");
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(ReadFile(path), first + second + "ctail\r\n");
}

TEST(DataFileWriterTest, WriteThroughPutsEveryWriteInTheFileAtOnce) {
    TempDir dir;
    DataFileWriter writer;
    ASSERT_TRUE(writer.Open(dir.File("t.dat"), dir.File("t.org")));
    ASSERT_TRUE(writer.WriteData("held back\r\n"));
    EXPECT_EQ(ReadFile(dir.File("t.dat")), "");

    writer.SetWriteThrough(true);
    // Turning write-through on writes the text already pending at once.
    EXPECT_EQ(ReadFile(dir.File("t.dat")), "held back\r\n");
    ASSERT_TRUE(writer.WriteData("record\r\n"));
    ASSERT_TRUE(writer.WriteRaw("M123\r\n"));
    EXPECT_EQ(ReadFile(dir.File("t.dat")), "held back\r\nrecord\r\n");
    EXPECT_EQ(ReadFile(dir.File("t.org")), "M123\r\n");
    EXPECT_TRUE(writer.Close());
}

TEST(DataFileWriterTest, WriteThroughSyncsEveryFewSecondsWhileDataComesAndAtClose) {
    TempDir dir;
    FakeSystem system;
    DataFileWriter writer(system.Hooks());
    writer.SetWriteThrough(true);
    ASSERT_TRUE(writer.Open(dir.File("t.dat"), ""));

    struct Step {
        std::chrono::milliseconds at;
        int syncsAfter;
    };
    // Syncs come once 2 s have passed since the previous one, counting from time 0 at open: at
    // 2000 ms and at 4000 ms, but not at 3999 ms. The jump to 9000 ms gives only one sync, and
    // Close adds the fourth.
    const Step steps[] = {{0ms, 0},    {1000ms, 0}, {1999ms, 0}, {2000ms, 1},
                          {3000ms, 1}, {3999ms, 1}, {4000ms, 2}, {9000ms, 3}};
    for (const Step& step : steps) {
        system.now = std::chrono::steady_clock::time_point{} + step.at;
        ASSERT_TRUE(writer.WriteData("x"));
        EXPECT_EQ(system.syncs, step.syncsAfter) << step.at.count();
    }
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(system.syncs, 4);
}

TEST(DataFileWriterTest, BufferedModeSyncsOnlyAtClose) {
    TempDir dir;
    FakeSystem system;
    DataFileWriter writer(system.Hooks());
    ASSERT_TRUE(writer.Open(dir.File("t.dat"), dir.File("t.org")));
    for (int second = 0; second < 10; ++second) {
        system.now += 1s;
        ASSERT_TRUE(writer.WriteData(std::string(300, 'd')));
        ASSERT_TRUE(writer.WriteRaw(std::string(300, 'r')));
    }
    EXPECT_EQ(system.syncs, 0);
    EXPECT_TRUE(writer.Close());
    // Ten seconds of writes bring no sync in buffered mode; Close syncs once for each of the two
    // open files.
    EXPECT_EQ(system.syncs, 2);
}

TEST(DataFileWriterTest, FailedSyncIsReported) {
    TempDir dir;
    FakeSystem system;
    system.syncError = EIO;
    DataFileWriter writer(system.Hooks());
    writer.SetWriteThrough(true);
    ASSERT_TRUE(writer.Open(dir.File("t.dat"), ""));
    EXPECT_TRUE(writer.WriteData("a"));
    system.now += 5s;
    // 5 s after open the write triggers a sync, which fails; the write reports it and so does
    // Close, though both bytes still reach the file.
    EXPECT_FALSE(writer.WriteData("b"));
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(ReadFile(dir.File("t.dat")), "ab");
}

TEST(DataFileWriterTest, FullDeviceIsAFailureInBothModes) {
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no writable /dev/full";
    }
    {
        DataFileWriter writer;
        ASSERT_TRUE(writer.Open("/dev/full", ""));
        EXPECT_TRUE(writer.WriteData("pending\r\n"));
        // Every write to /dev/full fails, so buffered text fails only once it is flushed: the
        // small first write succeeds, and the 2000 more that push it over the limit do not.
        EXPECT_FALSE(writer.WriteData(std::string(2000, 'x')));
        EXPECT_FALSE(writer.Close());
    }
    {
        DataFileWriter writer;
        ASSERT_TRUE(writer.Open("/dev/full", ""));
        EXPECT_TRUE(writer.WriteData("small"));
        EXPECT_FALSE(writer.Close()) << "the final write at Close fails";
        // Close closes the file even when its final write fails.
        EXPECT_FALSE(writer.IsOpen(DataFileWriter::kDataFile));
    }
    {
        TempDir dir;
        DataFileWriter writer;
        writer.SetWriteThrough(true);
        ASSERT_TRUE(writer.Open(dir.File("t.dat"), "/dev/full"));
        EXPECT_TRUE(writer.WriteData("record\r\n"));
        // In write-through mode the raw copy's failure is reported by WriteRaw itself, while the
        // data file keeps its line.
        EXPECT_FALSE(writer.WriteRaw("record\r\n"));
        EXPECT_FALSE(writer.Close());
        EXPECT_EQ(ReadFile(dir.File("t.dat")), "record\r\n");
    }
}

TEST(DataFileWriterTest, FailedFinalWriteKeepsWhatWasWrittenAndReportsTheRest) {
    TempDir dir;
    const std::string path = dir.File("t.dat");
    FileSizeLimit limit(3000);
    DataFileWriter writer;
    ASSERT_TRUE(writer.Open(path, ""));
    const std::string flushed(2500, 'a');
    // 2500 characters exceed the buffer and reach the file at once, leaving 500 bytes of room
    // under the 3000-byte limit for the 1000 pending at Close.
    ASSERT_TRUE(writer.WriteData(flushed));
    ASSERT_TRUE(writer.WriteData(std::string(1000, 'b')));
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(ReadFile(path), flushed + std::string(500, 'b'));
}

TEST(DataFileWriterTest, TextThatFailedIsWrittenOnceWhenWritingWorksAgain) {
    TempDir dir;
    const std::string path = dir.File("t.dat");
    FileSizeLimit limit(10);
    DataFileWriter writer;
    writer.SetWriteThrough(true);
    ASSERT_TRUE(writer.Open(path, ""));
    // Only 10 of the 16 bytes fit under the limit. Once the limit is lifted, the next write writes
    // the unwritten "ABCDEF" before "GH" and does not repeat the first ten.
    EXPECT_FALSE(writer.WriteData("0123456789ABCDEF"));
    EXPECT_EQ(ReadFile(path), "0123456789");
    limit.Set(RLIM_INFINITY);
    EXPECT_TRUE(writer.WriteData("GH"));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadFile(path), "0123456789ABCDEFGH");
}

TEST(DataFileWriterTest, OpenCreatesTruncatesAndReportsEachFile) {
    TempDir dir;
    const std::string data = dir.File("t.dat");
    const std::string raw = dir.File("t.org");
    { std::ofstream(data) << "old contents"; }

    // With umask 022 the raw copy is expected to be created with mode 0644; the mask is restored
    // right after Open so other tests are not affected.
    const mode_t savedMask = ::umask(022);
    DataFileWriter writer;
    EXPECT_FALSE(writer.WriteData("x")) << "nothing is open yet";
    ASSERT_TRUE(writer.Open(data, raw));
    ::umask(savedMask);
    EXPECT_EQ(ReadFile(data), "");
    struct stat status {};
    ASSERT_EQ(::stat(raw.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_EQ(writer.Path(DataFileWriter::kDataFile), data);
    EXPECT_EQ(writer.Path(DataFileWriter::kRawFile), raw);
    // An index that names no file gives an empty path.
    EXPECT_EQ(writer.Path(7), "");
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(writer.Path(DataFileWriter::kDataFile), "");
    EXPECT_FALSE(writer.WriteData("x")) << "a closed file takes nothing";

    // No raw copy asked for: only the data file opens.
    ASSERT_TRUE(writer.Open(data, ""));
    EXPECT_FALSE(writer.WriteRaw("x"));
    EXPECT_TRUE(writer.Close());

    // A raw copy that cannot be created fails the open; the data file stays usable.
    EXPECT_FALSE(writer.Open(data, dir.File("missing/t.org")));
    EXPECT_TRUE(writer.IsOpen(DataFileWriter::kDataFile));
    EXPECT_TRUE(writer.WriteData("kept"));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadFile(data), "kept");
}

TEST(DataFileWriterTest, OpenKeepsAFileThatIsAlreadyOpenWithItsPendingText) {
    TempDir dir;
    DataFileWriter writer;
    ASSERT_TRUE(writer.Open(dir.File("a.dat"), ""));
    ASSERT_TRUE(writer.WriteData("pending"));
    // An Open while a data file is open returns true but keeps the open file and its pending text;
    // b.dat is never created.
    ASSERT_TRUE(writer.Open(dir.File("b.dat"), dir.File("b.org")));
    EXPECT_EQ(writer.Path(DataFileWriter::kDataFile), dir.File("a.dat"));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadFile(dir.File("a.dat")), "pending");
    EXPECT_FALSE(std::ifstream(dir.File("b.dat")).good());
}

TEST(DataFileWriterTest, PathIsAbsoluteForARelativeName) {
    TempDir dir;
    const std::string savedDirectory = std::filesystem::current_path();
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    DataFileWriter writer;
    const bool opened = writer.Open("relative.dat", "");
    ASSERT_EQ(::chdir(savedDirectory.c_str()), 0);
    ASSERT_TRUE(opened);
    // The relative name is resolved against the working directory at open, so the path stays right
    // after the directory changes back.
    EXPECT_EQ(writer.Path(DataFileWriter::kDataFile),
              std::filesystem::canonical(dir.Path()).string() + "/relative.dat");
    EXPECT_TRUE(writer.Close());
}

}  // namespace
}  // namespace harvold
