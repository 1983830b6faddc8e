// harvold-cli under the faults a careful user meets: hang-ups, closed pipes,
// kill -9, full disks, output that cannot be written, settings files that
// cannot be used. Connections run against harvold-sim on a pseudo-terminal.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace harvold {
namespace {

using namespace std::chrono_literals;

const std::string kWid7Columns =
    ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput "
    "C\tInput D\tInput E\tInput F\tInput G\tInput H\tATMP\tProbe Type";
const std::string kWid7Record =
    "1\t5\t24\t12\t14\t30\t0412\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000\t0.000\t0.500\t0."
    "600\t1013\t3";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Record lines of a data file: those not starting with ';'.
int RecordLines(const std::string& path) {
    int count = 0;
    for (const std::string& line : Lines(ReadText(path))) {
        count += !line.empty() && line[0] != ';' ? 1 : 0;
    }
    return count;
}

std::string WholeLogFile(int records) {
    std::string text = ";Logged WID-7 Data\r\n" + kWid7Columns + "\r\n";
    for (int i = 0; i < records; ++i) {
        text += kWid7Record + "\r\n";
    }
    return text + ";Logging Stopped after " + std::to_string(records) + " record(s)\r\n";
}

class CliFaultsTest : public ::testing::Test {
  protected:
    CliFaultsTest() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "harvold-cli-faults-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        WriteText(Path("Harvold.ini"), "");
    }
    ~CliFaultsTest() override {
        for (const pid_t pid : {cli, sim}) {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
        if (mounted) {
            ::umount2(Path("small").c_str(), MNT_DETACH);
        }
        std::filesystem::remove_all(dir);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    static std::string Binary(const char* name) {
        return std::string(HARVOLD_BINARY_DIR) + "/" + name;
    }

    // Runs `args` in the test's directory; `prepare` runs in the child first.
    pid_t Spawn(std::vector<std::string> args, const std::string& errPath,
                const std::function<void()>& prepare = {}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("HARVOLD_INI", Path("Harvold.ini").c_str(), 1);
            if (::chdir(dir.c_str()) != 0) {
                ::_exit(127);
            }
            std::freopen("/dev/null", "r", stdin);
            std::freopen(Path("stdout-" + errPath).c_str(), "w", stdout);
            std::freopen(Path(errPath).c_str(), "w", stderr);
            if (prepare) {
                prepare();
            }
            std::vector<char*> argv;
            for (std::string& arg : args) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    void StartSim(std::vector<std::string> args) {
        args.insert(args.begin(), Binary("harvold-sim"));
        args.insert(args.end(), {"--link", Path("pty")});
        sim = Spawn(args, "sim.err");
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Path("pty")); }))
            << ReadText(Path("sim.err"));
    }

    void StartCli(std::vector<std::string> args, const std::function<void()>& prepare = {}) {
        args.insert(args.begin(), Binary("harvold-cli"));
        cli = Spawn(args, "cli.err", prepare);
    }

    // Polls until the condition holds; false after the limit.
    static bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    struct Ended {
        bool exited = false;
        int status = -1;  // the exit status, or the signal that ended it
    };

    Ended WaitCli(std::chrono::seconds limit = 60s) {
        int raw = 0;
        const bool ended = WaitFor([&] { return ::waitpid(cli, &raw, WNOHANG) == cli; }, limit);
        if (!ended) {
            ::kill(cli, SIGKILL);
            ::waitpid(cli, &raw, 0);
        }
        cli = -1;
        if (!ended) {
            return Ended{};
        }
        return WIFEXITED(raw) ? Ended{true, WEXITSTATUS(raw)} : Ended{false, WTERMSIG(raw)};
    }

    // Runs a shell command line in the test's directory; its exit status.
    int Shell(const std::string& command) {
        const std::string line = "cd '" + dir + "' && export HOME='" + dir +
                                 "' XDG_CONFIG_HOME= HARVOLD_INI='" + Path("Harvold.ini") +
                                 "' && " + command;
        const int raw = std::system(line.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    std::string CliErr() const { return ReadText(Path("cli.err")); }

    std::string dir;
    pid_t sim = -1;
    pid_t cli = -1;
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
        const Ended ended = WaitCli();
        EXPECT_TRUE(ended.exited) << "ended by signal " << ended.status;
        EXPECT_EQ(ended.status, 0) << CliErr();
        const std::vector<std::string> lines = Lines(ReadText(Path(output + ".dat")));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), ";Logging Stopped after " +
                                    std::to_string(RecordLines(Path(output + ".dat"))) +
                                    " record(s)");
        ::kill(sim, SIGKILL);
        ::waitpid(sim, nullptr, 0);
        sim = -1;
    }
}

// kill -9 in the middle of a transfer: every record the program said it had
// received is in the file.
TEST_F(CliFaultsTest, KillNineDuringATransferLosesNoRecordShown) {
    StartSim({"--model", "WID-7", "--dump", "400"});
    StartCli({"transfer", "--instrument", "WID-7", "--port", Path("pty"), "--output", "cut",
              "--settings", Path("Harvold.ini")});
    const auto shown = [&] {
        // Status lines are "N Records", one per line when stderr is a file.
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
    WaitCli();
    const int reported = shown();
    EXPECT_GE(RecordLines(Path("cut.dat")), reported);
}

// The tool reads settings and never writes them, not even their repairs.
TEST_F(CliFaultsTest, SettingsFileIsNeverWritten) {
    // Keys missing and out of range: a loader that repairs would save them.
    const std::string ini =
        "; mine\r\n[HARVOLD]\r\nInterval=1\r\nDecimalSep=7\r\n[WID-7]\r\nGraphVar0=900\r\n";
    WriteText(Path("mine.ini"), ini);
    StartSim({"--model", "WID-7", "--dump", "3", "--fast"});
    StartCli({"transfer", "--instrument", "WID-7", "--port", Path("pty"), "--output", "t",
              "--settings", Path("mine.ini")});
    EXPECT_EQ(WaitCli().status, 0) << CliErr();
    EXPECT_EQ(ReadText(Path("mine.ini")), ini);
    ::waitpid(sim, nullptr, 0);
    sim = -1;

    std::filesystem::remove(Path("pty"));
    StartSim({"--model", "MAB-6", "--live", "--every", "0.02", "--count", "5", "--fast"});
    StartCli({"log", "--instrument", "MAB-6", "--port", Path("pty"), "--option", "all", "--output",
              "l", "--duration", "1", "--settings", Path("mine.ini")});
    EXPECT_EQ(WaitCli().status, 0) << CliErr();
    EXPECT_EQ(ReadText(Path("mine.ini")), ini);

    WriteText(Path("e.dat"), WholeLogFile(3));
    EXPECT_EQ(Shell("'" + Binary("harvold-cli") + "' export --settings mine.ini e.dat >/dev/null"),
              0);
    EXPECT_EQ(ReadText(Path("mine.ini")), ini);
    // The user's own settings file, found without --settings, likewise.
    WriteText(Path("Harvold.ini"), ini);
    EXPECT_EQ(Shell("'" + Binary("harvold-cli") + "' export e.dat >/dev/null"), 0);
    EXPECT_EQ(ReadText(Path("Harvold.ini")), ini);
}

TEST_F(CliFaultsTest, UnusableSettingsAreNamedNotIgnored) {
    WriteText(Path("big.ini"), "[EXPORT]\r\n; " + std::string(1024 * 1024, 'x') + "\r\n");
    WriteText(Path("nul.ini"), std::string("[EXPORT]\r\nDateTime=2\0\r\n", 23));
    std::filesystem::create_directory(Path("dir.ini"));
    WriteText(Path("e.dat"), WholeLogFile(1));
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
            std::filesystem::is_directory(Path(c.file)) ? std::string() : ReadText(Path(c.file));
        EXPECT_EQ(Shell("'" + Binary("harvold-cli") + "' export --settings " + c.file +
                        " e.dat >/dev/null 2>err.txt"),
                  0);
        const std::string err = ReadText(Path("err.txt"));
        EXPECT_NE(err.find(std::string(c.file) + "'"), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_NE(err.find("The default settings apply"), std::string::npos) << err;
        EXPECT_NE(err.find("left as it is"), std::string::npos) << err;
        if (!before.empty()) {
            EXPECT_EQ(ReadText(Path(c.file)), before);
        }
    }
}

// Output that cannot be written is a failure, never exit status 0.
TEST_F(CliFaultsTest, StdoutThatCannotBeWrittenFailsTheCommand) {
    WriteText(Path("e.dat"), WholeLogFile(2));
    const std::string cli = "'" + Binary("harvold-cli") + "'";
    const char* const commands[] = {"check e.dat", "export e.dat", "ports",
                                    "--help",      "--version",    "export --help"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Shell(cli + " " + command + " >/dev/full 2>err.txt"), 1);
        EXPECT_NE(ReadText(Path("err.txt")).find("standard output: No space left on device"),
                  std::string::npos)
            << ReadText(Path("err.txt"));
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
        WriteText(Path(tab), "an earlier export\r\n");
        // On the full file system the source must fit: written before the limit.
        WriteText(Path(dat), source.substr(0, c.directory == "." ? source.size() : 40000));
        const int status =
            Shell("(" + c.limit + "exec " + cli + " export " + dat + ") >out.txt 2>err.txt");
        const std::string err = ReadText(Path("err.txt"));
        EXPECT_EQ(status, 1) << err;
        EXPECT_EQ(ReadText(Path("out.txt")).find("Exported"), std::string::npos);
        EXPECT_NE(err.find("Unable to write to\n'" + tab + "'\n" + c.reason), std::string::npos)
            << err;
        EXPECT_EQ(ReadText(Path(tab)), "an earlier export\r\n");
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
    WriteText(Path("big.dat"), WholeLogFile(1000000));
    for (const int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        WriteText(Path("big.tab"), "an earlier export\r\n");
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
        const Ended ended = WaitCli();
        EXPECT_TRUE(ended.exited) << "ended by signal " << ended.status;
        EXPECT_EQ(ended.status, 1);
        EXPECT_EQ(ReadText(Path("stdout-cli.err")).find("Exported"), std::string::npos);
        EXPECT_NE(CliErr().find("Export stopped."), std::string::npos) << CliErr();
        EXPECT_EQ(ReadText(Path("big.tab")), "an earlier export\r\n");
        EXPECT_FALSE(writing());
    }
}

// A port that will not open is named once, as the user gave it, with the
// reason and a hint.
TEST_F(CliFaultsTest, PortFailureNamesTheDeviceGiven) {
    std::filesystem::create_directory(Path("notaport"));
    StartCli({"transfer", "--instrument", "WID-7", "--port", Path("notaport"), "--output", "x",
              "--settings", Path("Harvold.ini")});
    EXPECT_EQ(WaitCli().status, 1);
    const std::string message = "Unable to open the serial device\n" + Path("notaport") +
                                ": Is a directory. The device is not a serial port.";
    EXPECT_NE(CliErr().find(message), std::string::npos) << CliErr();
    EXPECT_EQ(CliErr().find(message), CliErr().rfind(message)) << CliErr();
    EXPECT_EQ(CliErr().find("Com Port 1"), std::string::npos) << CliErr();
}

// Options that meant the same were spelled differently per command.
TEST_F(CliFaultsTest, DecimalSpellingsAndNoBlocks) {
    WriteText(Path("e.dat"), WholeLogFile(1));
    const std::string cli = "'" + Binary("harvold-cli") + "'";
    for (const char* spelling : {",", "comma"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(Shell(cli + " export --decimal '" + spelling + "' e.dat >/dev/null"), 0);
        EXPECT_NE(ReadText(Path("e.tab")).find("21,5"), std::string::npos);
    }
    // A settings file with recording blocks on; --no-blocks logs every record.
    WriteText(Path("blocks.ini"),
              "[HARVOLD]\r\nRecordingBlocks=1\r\nFrequency=30\r\nNumPerBlock=2\r\n");
    StartSim({"--model", "WID-7", "--live", "--every", "0.02", "--count", "200", "--no-status",
              "--fast"});
    StartCli({"log", "--instrument", "WID-7", "--port", Path("pty"), "--option", "auto",
              "--interval", "2", "--no-blocks", "--decimal", "dot", "--output", "nb", "--duration",
              "5", "--settings", Path("blocks.ini")});
    EXPECT_EQ(WaitCli().status, 0) << CliErr();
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
