// harvold-cli as an unattended station: nothing lost while its output is not
// read, output that suits a journal, and the status file a lab's monitoring
// reads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "station_status.h"
#include "support/child_process.h"

namespace harvold {
namespace {

using test::ReadFile;
using test::RecordLines;
using test::SplitLines;
using test::WaitFor;

class CliStationTest : public test::SimCliTest {};

// Everything a pipe holds until its reader comes back.
std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    return text;
}

// A stderr nobody reads (Ctrl-S on the terminal, a stalled SSH session, a
// full pipe) blocks the command's thread; the port must be read all the same,
// and every record must reach the files once stderr moves again.
TEST_F(CliStationTest, StderrThatIsNotReadLosesNothing) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
    constexpr int kRecords = 2000;  // 124 kB, far more than the terminal and the pipe hold
    StartSim({"--model", "WID-7", "--dump", std::to_string(kRecords), "--fast", "--delay", "1"});
    StartCli({"transfer", "--instrument", "WID-7", "--port", Path("pty"), "--output", "dump",
              "--org", "dump.org", "--settings", Path("Harvold.ini"), "--verbose"},
             [&] { ::dup2(pipeEnds[1], STDERR_FILENO); });
    ::close(pipeEnds[1]);

    // The simulator ends once the program has read every byte; with its
    // stderr blocked, only a reader that never waits for it gets there.
    EXPECT_EQ(test::WaitExit(sim, std::chrono::seconds(60)), 0) << ReadFile(Path("sim.err"));
    auto err = std::async(std::launch::async, [&] { return ReadToEnd(pipeEnds[0]); });
    EXPECT_EQ(WaitCli(), 0);
    const std::string errText = err.get();
    ::close(pipeEnds[0]);
    EXPECT_NE(errText.find(std::to_string(kRecords) + " Records"), std::string::npos);

    const std::vector<std::string> dat = SplitLines(ReadFile(Path("dump.dat")));
    ASSERT_FALSE(dat.empty());
    EXPECT_EQ(dat.back(), ";Received " + std::to_string(kRecords) + " record(s)");
    // The raw copy: its header, every line the instrument sent, the trailer.
    EXPECT_EQ(SplitLines(ReadFile(Path("dump.org"))).size(), static_cast<size_t>(kRecords + 3));
}

// A capture-all log long enough to continue in a second file: the summary
// counts the whole run, a pipe gets no line per record, and the status file
// tells the same.
TEST_F(CliStationTest, LogSummaryAndStatusFileCountTheWholeRun) {
    StartSim({"--model", "WID-7", "--live", "--every", "0.0002", "--fast"});
    StartCli({"log", "--instrument", "WID-7", "--port", Path("pty"), "--option", "all", "--output",
              "run", "--status-file", Path("station.prom"), "--settings", Path("Harvold.ini")});
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Path("station.prom")); })) << CliErr();
    const std::optional<tools::StationStatus> running =
        tools::ParseStatusFile(ReadFile(Path("station.prom")));
    ASSERT_TRUE(running.has_value()) << ReadFile(Path("station.prom"));
    EXPECT_EQ(running->state, tools::StationState::Logging);
    EXPECT_EQ(running->port, Path("pty"));

    // Records and diagnostics lines are the lines without a ';' in front.
    const auto dataFiles = [&] {
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() == ".dat") {
                paths.push_back(entry.path().string());
            }
        }
        return paths;
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<std::string> paths = dataFiles();
            return paths.size() >= 2;
        },
        std::chrono::seconds(120)))
        << CliErr();
    ::kill(cli, SIGTERM);
    EXPECT_EQ(WaitCli(), 0) << CliErr();

    long long total = 0;
    for (const std::string& path : dataFiles()) {
        total += RecordLines(path);
    }
    // A line faster than the program still lets SIGTERM through within a pass.
    const std::string files = std::to_string(dataFiles().size()) + " files";
    EXPECT_GE(dataFiles().size(), 2u);
    EXPECT_GT(total, 18000);
    const std::string err = CliErr();
    EXPECT_NE(err.find("harvold-cli log: " + std::to_string(total) + " records in " + files),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find(" Records\n"), std::string::npos) << "a line per record on a file";
    // The device given is named, not the COM number it does not have.
    EXPECT_NE(err.find(Path("pty") + " opened...."), std::string::npos) << err;
    EXPECT_EQ(err.find("Com Port"), std::string::npos) << err;

    const std::optional<tools::StationStatus> stopped =
        tools::ParseStatusFile(ReadFile(Path("station.prom")));
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(stopped->state, tools::StationState::Stopped);
    EXPECT_EQ(stopped->records, total);
    EXPECT_EQ(std::to_string(stopped->files) + " files", files);
    EXPECT_TRUE(stopped->lastRecordTime.has_value());
    EXPECT_TRUE(stopped->bytesFree.has_value());

    ASSERT_EQ(RunCli({"status", Path("station.prom")}), 0);
    const std::string shown = ReadFile(Path("stdout-cli.err"));
    EXPECT_NE(
        shown.find(Path("pty") + "  stopped  " + std::to_string(total) + " records in " + files),
        std::string::npos)
        << shown;
}

// Every file given is told about; one that cannot be read fails the command.
TEST_F(CliStationTest, StatusNamesFilesItCannotShow) {
    test::WriteFile(Path("good.prom"), tools::FormatStatusFile(tools::StationStatus{}));
    EXPECT_EQ(RunCli({"status", Path("missing.prom"), Path("Harvold.ini"), Path("good.prom")}), 1);
    EXPECT_NE(CliErr().find(Path("missing.prom") + ": No such file or directory"),
              std::string::npos)
        << CliErr();
    EXPECT_NE(CliErr().find(Path("Harvold.ini") + ": not a status file"), std::string::npos)
        << CliErr();
    EXPECT_NE(ReadFile(Path("stdout-cli.err")).find("  logging  0 records"), std::string::npos);
}

}  // namespace
}  // namespace harvold
