// harvold-sim against the real serial port: what it sends must frame and
// convert as each model's transmissions do.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/clock.h"
#include "connection/record_formats.h"
#include "serial/serial_port.h"
#include "serial_test_support.h"

extern char** environ;

namespace harvold {
namespace {

using test::Collect;
using test::Received;

// A running harvold-sim; its first output line is the terminal's path.
class Simulator {
  public:
    explicit Simulator(std::vector<std::string> args) {
        args.insert(args.begin(), HARVOLD_BINARY_DIR "/harvold-sim");
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int output[2];
        if (pipe(output) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        stdout_ = fdopen(output[0], "r");
        char line[256];
        if (stdout_ != nullptr && std::fgets(line, sizeof line, stdout_) != nullptr) {
            path_ = line;
            path_.erase(path_.find_last_not_of('\n') + 1);
        }
    }
    ~Simulator() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            Wait();
        }
        if (stdout_ != nullptr) {
            std::fclose(stdout_);
        }
    }

    const std::string& Path() const { return path_; }
    // The exit status, or -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        const bool exited = pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status);
        pid_ = -1;
        return exited ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    FILE* stdout_ = nullptr;
    std::string path_;
};

std::string ModelArg(InstrumentType model) {
    return std::to_string(model);
}

// Splits a transmission into lines, each without its terminator.
std::vector<std::string> Lines(std::string bytes, const std::string& terminator) {
    std::vector<std::string> lines;
    for (size_t end; (end = bytes.find(terminator)) != std::string::npos;) {
        lines.push_back(bytes.substr(0, end));
        bytes.erase(0, end + terminator.size());
    }
    EXPECT_EQ(bytes, "") << "bytes after the last line end";
    return lines;
}

struct DumpCase {
    InstrumentType model;
    std::string recordStart;
    size_t bodyLength;
    std::string endMarker;
};

TEST(SimulatorTest, DumpsFrameAsStoredRecordsWithTheEndMarker) {
    const DumpCase cases[] = {
        {kKolva3, "\n", 64, "\nZ"}, {kMab6, "R", 52, "Z"}, {kWid7, "R", 60, "Z"},
        {kVoq, " ", 64, " Z"},      {kDyk2, "R", 60, "Z"},
    };
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(InstrumentName(c.model));
        Simulator simulator({"--model", ModelArg(c.model), "--dump", "3", "--fast"});
        ASSERT_FALSE(simulator.Path().empty());
        ChunkHandoff handoff;
        CSerialPort port(handoff);
        port.SetLineSpeed(c.model);
        port.SetPort(1, simulator.Path());
        ASSERT_EQ(port.Open(), 1);
        const std::string end = c.endMarker + "\r";
        const Received received = Collect(handoff, [&](const Received& r) {
            return r.bytes.size() >= end.size() &&
                   r.bytes.compare(r.bytes.size() - end.size(), end.size(), end) == 0;
        });
        port.Close();
        EXPECT_EQ(simulator.Wait(), 0);

        const std::vector<std::string> lines = Lines(received.bytes, "\r");
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines.back(), c.endMarker);
        RecordContext context;
        for (size_t i = 0; i < 3; ++i) {
            const std::string& line = lines[i];
            ASSERT_EQ(line.size(), c.recordStart.size() + c.bodyLength) << line;
            EXPECT_EQ(line.substr(0, c.recordStart.size()), c.recordStart);
            const ConvertedRecord converted = ConvertRecord(c.model, line, context);
            EXPECT_EQ(converted.result, Success) << line;
            EXPECT_FALSE(converted.endMarker);
        }
        EXPECT_TRUE(ConvertRecord(c.model, lines.back(), context).endMarker);
    }
}

TEST(SimulatorTest, SameSeedSameBytesOtherSeedOtherValues) {
    const auto dump = [](const char* seed) {
        Simulator simulator({"--model", "WID-7", "--dump", "2", "--fast", "--seed", seed});
        ChunkHandoff handoff;
        CSerialPort port(handoff);
        port.SetPort(1, simulator.Path());
        EXPECT_EQ(port.Open(), 1);
        const Received received = Collect(handoff, [](const Received& r) {
            return r.bytes.size() >= 2 && r.bytes.compare(r.bytes.size() - 2, 2, "Z\r") == 0;
        });
        port.Close();
        EXPECT_EQ(simulator.Wait(), 0);
        return received.bytes;
    };
    const std::string first = dump("7");
    EXPECT_EQ(dump("7"), first);
    EXPECT_NE(dump("8"), first);
}

TEST(SimulatorTest, LiveOutputHasStatusLinesAndConvertibleRecords) {
    struct LiveCase {
        InstrumentType model;
        std::string terminator;
        std::string banner;
    };
    const LiveCase cases[] = {
        {kWid7, "\r", " B,WID7,1001,5.01"},
        {kMab6, "\r", " B,MAB6,1001,5.01"},
        {kDyk2, "\r", " B,WID7,1001,5.01"},
        {kLun3, "\r\n", " B,LUN3,1001 5.01"},
        {kVoq, "\r", ""},
    };
    for (const LiveCase& c : cases) {
        SCOPED_TRACE(InstrumentName(c.model));
        Simulator simulator(
            {"--model", ModelArg(c.model), "--live", "--count", "12", "--every", "0", "--fast"});
        ChunkHandoff handoff;
        CSerialPort port(handoff);
        port.SetPort(1, simulator.Path());
        ASSERT_EQ(port.Open(), 1);
        int records = 0;
        std::vector<std::string> lines;
        Collect(handoff, [&](const Received& r) {
            const size_t lastEnd = r.bytes.rfind(c.terminator);
            if (lastEnd == std::string::npos) {
                return false;
            }
            lines = Lines(r.bytes.substr(0, lastEnd + c.terminator.size()), c.terminator);
            return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                       return line.starts_with("M") || line.starts_with(" 0");
                   }) == 12;
        });
        port.Close();
        EXPECT_EQ(simulator.Wait(), 0);

        const LocalDateTime noon{2026, 6, 15, 12, 0, 0, 0};
        const FakeClock clock(noon);
        RecordContext context{Log, '.', kNoProbe, nullptr, &clock};
        std::vector<char> letters;
        for (const std::string& line : lines) {
            if (line.starts_with(" ") && line.size() > 2 && line[2] == ',') {
                letters.push_back(line[1]);
                continue;
            }
            ++records;
            EXPECT_EQ(ConvertRecord(c.model, line, context).result, Success) << line;
        }
        EXPECT_EQ(records, 12);
        if (c.banner.empty()) {
            EXPECT_TRUE(letters.empty());
        } else {
            EXPECT_EQ(lines.front(), c.banner);
            // Banner, warm-up, initialising, zeroing, then an error report after the 7th
            // record and diagnostics after the 10th where the model has them.
            std::vector<char> expected = {'B', 'W', 'W', 'W', 'I', 'Z', 'E'};
            if (c.model != kLun3) {
                expected.push_back('D');
            }
            EXPECT_EQ(letters, expected);
        }
    }
}

TEST(SimulatorTest, UnplugFaultDeliversTheRecordsThenLosesTheDevice) {
    Simulator simulator(
        {"--model", "MAB-6", "--dump", "5", "--fast", "--fault", "unplug", "--fault-after", "2"});
    ChunkHandoff handoff;
    CSerialPort port(handoff);
    port.SetPort(1, simulator.Path());
    ASSERT_EQ(port.Open(), 1);
    const Received received = Collect(handoff, [](const Received& r) { return r.lost > 0; });
    EXPECT_EQ(simulator.Wait(), 0);
    EXPECT_EQ(received.lost, 1);
    const std::vector<std::string> lines = Lines(received.bytes, "\r");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 1), "R");
    EXPECT_EQ(lines[1].size(), 53u);
    port.Close();
}

TEST(SimulatorTest, FaultsBreakTheTransmissionAsAsked) {
    struct FaultCase {
        const char* fault;
        InstrumentType model;
        std::string live;             // "" for a dump
        ConnectionResult conversion;  // of the record after the first
    };
    const FaultCase cases[] = {
        {"length", kWid7, "", WrongLength},
        {"noporometer", kDyk2, "--live", PorometerMissing},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<std::string> args = {"--model",     ModelArg(c.model), "--fast",
                                         "--no-status", "--fault",         c.fault};
        if (c.live.empty()) {
            args.insert(args.end(), {"--dump", "3"});
        } else {
            args.insert(args.end(), {"--live", "--count", "3", "--every", "0"});
        }
        Simulator simulator(args);
        ChunkHandoff handoff;
        CSerialPort port(handoff);
        port.SetPort(1, simulator.Path());
        ASSERT_EQ(port.Open(), 1);
        const Received received = Collect(handoff, [](const Received& r) {
            return std::count(r.bytes.begin(), r.bytes.end(), '\r') >= 3;
        });
        port.Close();
        EXPECT_EQ(simulator.Wait(), 0);
        const std::vector<std::string> lines =
            Lines(received.bytes.substr(0, received.bytes.rfind('\r') + 1), "\r");
        ASSERT_GE(lines.size(), 3u);
        RecordContext context{c.live.empty() ? Transfer : Log, '.'};
        EXPECT_EQ(ConvertRecord(c.model, lines[0], context).result, Success);
        EXPECT_EQ(ConvertRecord(c.model, lines[1], context).result, c.conversion);
        EXPECT_EQ(ConvertRecord(c.model, lines[2], context).result, Success);
    }
}

TEST(SimulatorTest, GarbageAndForeignCharactersLieOutsideEveryCharacterSet) {
    Simulator simulator({"--model", "LUN-3", "--live", "--count", "2", "--every", "0", "--fast",
                         "--no-status", "--fault", "garbage", "--garbage-bytes", "40"});
    ChunkHandoff handoff;
    CSerialPort port(handoff);
    port.SetPort(1, simulator.Path());
    ASSERT_EQ(port.Open(), 1);
    const Received received = Collect(handoff, [](const Received& r) {
        return std::count(r.bytes.begin(), r.bytes.end(), '\n') >= 2;
    });
    port.Close();
    EXPECT_EQ(simulator.Wait(), 0);
    // 72 + CR LF, the noise, then the second record.
    ASSERT_EQ(received.bytes.size(), 74u + 40u + 74u);
    for (size_t i = 74; i < 114; ++i) {
        const auto byte = static_cast<unsigned char>(received.bytes[i]);
        EXPECT_TRUE(byte < 32 || byte > 126) << i;
        EXPECT_NE(byte, '\r');
        EXPECT_NE(byte, '\n');
    }
}

TEST(SimulatorTest, UsageErrorsExitWithTwo) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--model", "LUN-3", "--dump", "3"},
             {"--model", "KOLVA-3", "--live"},
             {"--model", "WID-7"},
             {"--model", "WID-7", "--dump", "3", "--fault", "noporometer"},
             {"--model", "9", "--dump", "3"},
             {"--model", "WID-7", "--dump", "3", "--bogus"},
         }) {
        Simulator simulator(args);
        EXPECT_TRUE(simulator.Path().empty());
        EXPECT_EQ(simulator.Wait(), 2) << ::testing::PrintToString(args);
    }
}

}  // namespace
}  // namespace harvold
