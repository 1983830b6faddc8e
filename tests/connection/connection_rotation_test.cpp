// What a killed program leaves: every record shown is already in the file,
// and no line names a file that was never made.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "connection/engine_fixture.h"
#include "datafile/data_file_lines.h"

namespace harvold::testing {
namespace {

class WriteThroughTest : public EngineTest {};

TEST_F(WriteThroughTest, TransferRecordsReachTheFileAsTheyArrive) {
    Apply(kWid7);
    StartTransfer();
    std::string expected = FileHeader(kWid7, ConnectionMode::Transfer);
    for (int i = 0; i < 3; ++i) {
        Feed("R" + kWid7Body + "\r");
        expected += kWid7Converted + "\r\n";
        // Read while the transfer runs, as what a kill -9 would leave.
        EXPECT_EQ(Dat(), expected) << "after record " << i + 1;
    }
    Stop();
}

// The next file of a full log cannot be created (its directory is gone):
// the old file must not point at it, and the message says why.
TEST_F(WriteThroughTest, ContinuationIsNamedOnlyOnceTheNextFileExists) {
    std::filesystem::create_directory(Path("sub"));
    Apply(kWid7);
    StartLog(LoggingOption::CaptureAll, "sub/run");
    std::string stream;
    for (int i = 0; i < Connection::kRecordsPerFile - 1; ++i) {
        stream += "M" + kWid7Body + "\r";
    }
    Feed(stream);
    // The open file stays readable through a descriptor of the test's own.
    const int old = ::open(Path("sub/run.dat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    ASSERT_EQ(::unlink(Path("sub/run.dat").c_str()), 0);
    ASSERT_EQ(::rmdir(Path("sub").c_str()), 0);
    Feed("M" + kWid7Body + "\r");
    EXPECT_FALSE(engine->Connected());
    std::string text;
    char buffer[65536];
    for (ssize_t got; (got = ::read(old, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(old);
    EXPECT_EQ(text.find(";RecordingContinuesIn="), std::string::npos);
    EXPECT_TRUE(text.ends_with(kWid7Converted + "\r\n;Logging Stopped [Error]\r\n"))
        << text.substr(text.size() - std::min<size_t>(text.size(), 200));
    EXPECT_NE(LastPanel().find("Unable to Open requested file(s).\r\n" + Path("sub/run@")),
              std::string::npos)
        << LastPanel();
    EXPECT_NE(LastPanel().find(": No such file or directory"), std::string::npos) << LastPanel();
}

}  // namespace
}  // namespace harvold::testing
