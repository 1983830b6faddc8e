// harvold-cli under the faults a careful user meets: hang-ups, closed pipes,
// kill -9, full disks, output that cannot be written, settings files that
// cannot be used. Connections run against harvold-sim on a pseudo-terminal.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_test_util.h"
#include "support/child_process.h"

namespace harvold {
namespace {

using test::Binary;
using test::Ended;
using test::kWid7Columns;
using test::kWid7Record;
using test::ReadFile;
using test::RecordLines;
using test::SplitLines;
using test::WaitFor;
using test::WriteFile;

std::string WholeLogFile(int records) {
    std::string text = ";Logged WID-7 Data\r\n" + kWid7Columns + "\r\n";
    for (int i = 0; i < records; ++i) {
        text += kWid7Record + "\r\n";
    }
    return text + ";Logging Stopped after " + std::to_string(records) + " record(s)\r\n";
}

class CliFaultsTest : public test::SimCliTest {
  protected:
    ~CliFaultsTest() override {
        if (mounted) {
            ::umount2(Path("small").c_str(), MNT_DETACH);
        }
    }

    int Shell(const std::string& command) { return test::Shell(dir, Path("Harvold.ini"), command); }

    bool mounted = false;
};

// A log ended by a hang-up (a dropped SSH session) or by SIGTERM, also while
// nobody reads its output any more: every record on disk, and the trailer.
TEST_F(CliFaultsTest, HangUpAndClosedOutputsEndALogWithItsTrailer) {
    struct Case {
        const char* name;
        int signal;
        bool closeOutputs;
    };
    const Case cases[] = {
        {"SIGHUP", SIGHUP, false},
        {"SIGTERM with stdout and stderr on a closed pipe", SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("pty"));
        const std::string output = c.closeOutputs ? "closed" : "hup";
        StartSim({"--model", "WID-7", "--live", "--every", "0.02", "--no-status"});
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        StartCli({"log", "--instrument", "WID-7", "--port", Path("pty"), "--option", "all",
                  "--output", output, "--settings", Path("Harvold.ini")},
                 [&] {
                     if (c.closeOutputs) {
                         ::dup2(pipeEnds[1], STDOUT_FILENO);
                         ::dup2(pipeEnds[1], STDERR_FILENO);
                     }
                     ::close(pipeEnds[0]);
                     ::close(pipeEnds[1]);
                 });
        // Nobody reads: every status line after this one fails to be written.
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ASSERT_TRUE(WaitFor([&] { return RecordLines(Path(output + ".dat")) >= 20; })) << CliErr();
        ::kill(cli, c.signal);
        const Ended ended = test::WaitEnded(cli);
        EXPECT_TRUE(ended.exited) << "ended by signal " << ended.status;
        EXPECT_EQ(ended.status, 0) << CliErr();
        const std::vector<std::string> lines = SplitLines(ReadFile(Path(output + ".dat")));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), ";Logging Stopped after " +
                                    std::to_string(RecordLines(Path(output + ".dat"))) +
                                    " record(s)");
        StopSim();
    }
}

// kill -9 in the middle of a transfer: every record the program said it had
// received is in the file.
TEST_F(CliFaultsTest, KillNineDuringATransferLosesNoRecordShown) {
    StartSim({"--model", "WID-7", "--dump", "400"});
    StartCli({"transfer", "--instrument", "WID-7", "--port", Path("pty"), "--output", "cut",
              "--settings", Path("Harvold.ini"), "--verbose"});
    const auto shown = [&] {
        // Status lines are "N Records", one per line with --verbose.
        int last = 0;
        std::istringstream err(CliErr());
        for (std::string line; std::getline(err, line);) {
            if (line.ends_with(" Records")) {
                last = std::atoi(line.c_str());
            }
        }
        return last;
    };
    ASSERT_TRUE(WaitFor([&] { return shown() >= 10; })) << CliErr();
    ::kill(cli, SIGKILL);
    test::WaitEnded(cli);
    const int reported = shown();
    EXPECT_GE(RecordLines(Path("cut.dat")), reported);
}

// The tool reads settings and never writes them, not even their repairs.
TEST_F(CliFaultsTest, SettingsFileIsNeverWritten) {
    // Keys missing and out of range: a loader that repairs would save them.
    const std::string ini =
        "; mine\r\n[HARVOLD]\r\nInterval=1\r\nDecimalSep=7\r\n[WID-7]\r\nGraphVar0=900\r\n";
    WriteFile(Path("mine.ini"), ini);
    StartSim({"--model", "WID-7", "--dump", "3", "--fast"});
    StartCli({"transfer", "--instrument", "WID-7", "--port", Path("pty"), "--output", "t",
              "--settings", Path("mine.ini")});
    EXPECT_EQ(WaitCli(), 0) << CliErr();
    EXPECT_EQ(ReadFile(Path("mine.ini")), ini);
    test::WaitExit(sim);

    std::filesystem::remove(Path("pty"));
    StartSim({"--model", "MAB-6", "--live", "--every", "0.02", "--count", "5", "--fast"});
    StartCli({"log", "--instrument", "MAB-6", "--port", Path("pty"), "--option", "all", "--output",
              "l", "--settings", Path("mine.ini")});
    ASSERT_TRUE(WaitFor([&] { return test::RecordsOutsideDiagnostics(Path("l.dat")) == 5; }))
        << CliErr();
    ::kill(cli, SIGINT);
    EXPECT_EQ(WaitCli(), 0) << CliErr();
    EXPECT_EQ(ReadFile(Path("mine.ini")), ini);

    WriteFile(Path("e.dat"), WholeLogFile(3));
    EXPECT_EQ(Shell("'" + Binary("harvold-cli") + "' export --settings mine.ini e.dat >/dev/null"),
              0);
    EXPECT_EQ(ReadFile(Path("mine.ini")), ini);
    // The user's own settings file, found without --settings, likewise.
    WriteFile(Path("Harvold.ini"), ini);
    EXPECT_EQ(Shell("'" + Binary("harvold-cli") + "' export e.dat >/dev/null"), 0);
    EXPECT_EQ(ReadFile(Path("Harvold.ini")), ini);
}

TEST_F(CliFaultsTest, UnusableSettingsAreNamedNotIgnored) {
    WriteFile(Path("big.ini"), "[EXPORT]\r\n; " + std::string(1024 * 1024, 'x') + "\r\n");
    WriteFile(Path("nul.ini"), std::string("[EXPORT]\r\nDateTime=2\0\r\n", 23));
    std::filesystem::create_directory(Path("dir.ini"));
    WriteFile(Path("e.dat"), WholeLogFile(1));
    struct Case {
        const char* file;
        const char* why;
    };
    const Case cases[] = {
        {"big.ini", "it is larger than 1 MiB"},
        {"nul.ini", "it holds a NUL byte"},
        {"dir.ini", "it is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string before =
            std::filesystem::is_directory(Path(c.file)) ? std::string() : ReadFile(Path(c.file));
        EXPECT_EQ(Shell("'" + Binary("harvold-cli") + "' export --settings " + c.file +
                        " e.dat >/dev/null 2>err.txt"),
                  0);
        const std::string err = ReadFile(Path("err.txt"));
        EXPECT_NE(err.find(std::string(c.file) + "'"), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_NE(err.find("The default settings apply"), std::string::npos) << err;
        EXPECT_NE(err.find("left as it is"), std::string::npos) << err;
        if (!before.empty()) {
            EXPECT_EQ(ReadFile(Path(c.file)), before);
        }
    }
}

// Output that cannot be written is a failure, never exit status 0.
TEST_F(CliFaultsTest, StdoutThatCannotBeWrittenFailsTheCommand) {
    WriteFile(Path("e.dat"), WholeLogFile(2));
    const std::string cli = "'" + Binary("harvold-cli") + "'";
    const char* const commands[] = {"check e.dat", "export e.dat", "ports",
                                    "--help",      "--version",    "export --help"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Shell(cli + " " + command + " >/dev/full 2>err.txt"), 1);
        EXPECT_NE(ReadFile(Path("err.txt")).find("standard output: No space left on device"),
                  std::string::npos)
            << ReadFile(Path("err.txt"));
        EXPECT_EQ(Shell(cli + " " + command + " >/dev/null 2>err.txt"), 0);
    }
}

// A full disk, or a file size limit, during an export: no success count, no
// partial file, the earlier .tab intact, and the reason with the path.
TEST_F(CliFaultsTest, ExportThatCannotBeWrittenLeavesTheEarlierOutput) {
    const std::string source = WholeLogFile(3000);
    const std::string cli = "'" + Binary("harvold-cli") + "'";
    struct Case {
        const char* name;
        std::string directory;
        std::string limit;  // shell commands run before the export
        const char* reason;
    };
    std::vector<Case> cases = {
        {"file size limit", ".", "trap '' XFSZ; ulimit -f 64; ", "File too large"},
    };
    std::filesystem::create_directory(Path("small"));
    if (::mount("tmpfs", Path("small").c_str(), "tmpfs", 0, "size=64k") == 0) {
        mounted = true;
        cases.push_back({"full file system", "small", "", "No space left on device"});
    } else {
        std::fprintf(stderr,
                     "note: no tmpfs could be mounted (%s); the full-disk case is "
                     "left to the file size limit\n",
                     std::strerror(errno));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dat = c.directory + "/big.dat";
        const std::string tab = c.directory + "/big.tab";
        WriteFile(Path(tab), "an earlier export\r\n");
        // On the full file system the source must fit: written before the limit.
        WriteFile(Path(dat), source.substr(0, c.directory == "." ? source.size() : 40000));
        const int status =
            Shell("(" + c.limit + "exec " + cli + " export " + dat + ") >out.txt 2>err.txt");
        const std::string err = ReadFile(Path("err.txt"));
        EXPECT_EQ(status, 1) << err;
        EXPECT_EQ(ReadFile(Path("out.txt")).find("Exported"), std::string::npos);
        EXPECT_NE(err.find("Unable to write to\n'" + tab + "'\n" + c.reason), std::string::npos)
            << err;
        EXPECT_EQ(ReadFile(Path(tab)), "an earlier export\r\n");
        int leftovers = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Path(c.directory))) {
            leftovers += entry.path().filename().string().ends_with(".tmp") ? 1 : 0;
        }
        EXPECT_EQ(leftovers, 0);
    }
}

// A hang-up or SIGTERM in the middle of an export: no partial file, the
// earlier output as it was, and an error rather than a count.
TEST_F(CliFaultsTest, InterruptedExportLeavesTheEarlierOutput) {
    WriteFile(Path("big.dat"), WholeLogFile(1000000));
    for (const int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        WriteFile(Path("big.tab"), "an earlier export\r\n");
        StartCli({"export", "big.dat"});
        const auto writing = [&] {
            for (const auto& entry : std::filesystem::directory_iterator(dir)) {
                if (entry.path().filename().string().ends_with(".tmp")) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(WaitFor(writing)) << CliErr();
        ::kill(cli, signal);
        const Ended ended = test::WaitEnded(cli);
        EXPECT_TRUE(ended.exited) << "ended by signal " << ended.status;
        EXPECT_EQ(ended.status, 1);
        EXPECT_EQ(ReadFile(Path("stdout-cli.err")).find("Exported"), std::string::npos);
        EXPECT_NE(CliErr().find("Export stopped."), std::string::npos) << CliErr();
        EXPECT_EQ(ReadFile(Path("big.tab")), "an earlier export\r\n");
        EXPECT_FALSE(writing());
    }
}

// A port that will not open is named once, as the user gave it, with the
// reason and a hint.
TEST_F(CliFaultsTest, PortFailureNamesTheDeviceGiven) {
    std::filesystem::create_directory(Path("notaport"));
    StartCli({"transfer", "--instrument", "WID-7", "--port", Path("notaport"), "--output", "x",
              "--settings", Path("Harvold.ini")});
    EXPECT_EQ(WaitCli(), 1);
    const std::string message = "Unable to open the serial device\n" + Path("notaport") +
                                ": Is a directory. The device is not a serial port.";
    EXPECT_NE(CliErr().find(message), std::string::npos) << CliErr();
    EXPECT_EQ(CliErr().find(message), CliErr().rfind(message)) << CliErr();
    EXPECT_EQ(CliErr().find("Com Port 1"), std::string::npos) << CliErr();
}

// Options that meant the same were spelled differently per command.
TEST_F(CliFaultsTest, DecimalSpellingsAndNoBlocks) {
    WriteFile(Path("e.dat"), WholeLogFile(1));
    const std::string cli = "'" + Binary("harvold-cli") + "'";
    for (const char* spelling : {",", "comma"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(Shell(cli + " export --decimal '" + spelling + "' e.dat >/dev/null"), 0);
        EXPECT_NE(ReadFile(Path("e.tab")).find("21,5"), std::string::npos);
    }
    // A settings file with recording blocks on; --no-blocks logs every record.
    WriteFile(Path("blocks.ini"),
              "[HARVOLD]\r\nRecordingBlocks=1\r\nFrequency=30\r\nNumPerBlock=2\r\n");
    StartSim({"--model", "WID-7", "--live", "--every", "0.02", "--count", "200", "--no-status",
              "--fast"});
    StartCli({"log", "--instrument", "WID-7", "--port", Path("pty"), "--option", "auto",
              "--interval", "2", "--no-blocks", "--decimal", "dot", "--output", "nb", "--settings",
              Path("blocks.ini")});
    // A block's counter would show at once; its second record only 30 s later.
    ASSERT_TRUE(WaitFor([&] {
        return RecordLines(Path("nb.dat")) >= 2 || CliErr().find(" of 2]") != std::string::npos;
    })) << CliErr();
    ::kill(this->cli, SIGINT);
    EXPECT_EQ(WaitCli(), 0) << CliErr();
    // In blocks the counter reads "1 Record(s) [1 of 2]" and the second block
    // would be 30 s away; without, a record comes every 2 s.
    EXPECT_EQ(CliErr().find(" of 2]"), std::string::npos) << CliErr();
    EXPECT_GE(RecordLines(Path("nb.dat")), 2) << CliErr();
    EXPECT_EQ(Shell(cli + " log --instrument WID-7 --port 1 --option auto --output x --blocks "
                          "--no-blocks 2>/dev/null"),
              2);
}

}  // namespace
}  // namespace harvold
