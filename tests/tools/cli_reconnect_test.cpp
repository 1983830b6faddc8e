// harvold-cli log --reconnect against a simulator whose adapter is unplugged
// and plugged in again: one log, one set of files, across the gap.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace harvold {
namespace {

using test::IsRecordLine;
using test::ReadFile;
using test::SplitLines;
using test::WaitExit;

// Record lines that are not diagnostics lines of a capture-all block.
int RecordsOutsideDiagnostics(const std::vector<std::string>& lines) {
    int records = 0;
    bool inBlock = false;
    for (const std::string& line : lines) {
        if (line == ";Diagnostics=Start" || line == ";Diagnostics=End") {
            inBlock = line.ends_with("Start");
        } else if (!inBlock && IsRecordLine(line)) {
            ++records;
        }
    }
    return records;
}

class CliReconnectTest : public test::SimCliTest {
  protected:
    // Waits until the condition holds on the data file, the log fails, or a
    // minute has passed.
    template <typename Condition>
    bool WaitForFile(const std::string& name, Condition condition) {
        bool ended = false;
        return test::WaitFor([&] {
                   if (condition(SplitLines(ReadFile(Path(name))))) {
                       return true;
                   }
                   // Looked at without reaping, so that WaitCli still sees how it ended.
                   siginfo_t info{};
                   ended = ::waitid(P_PID, static_cast<id_t>(cli), &info,
                                    WEXITED | WNOHANG | WNOWAIT) != 0 ||
                           info.si_pid != 0;
                   return ended;
               }) &&
               !ended;
    }

    // Starts the simulator (a record every 0.1 s, unplugged after `before`
    // records and plugged in again 2 s later) and the log, waits until the log
    // has kept `after` records after the gap, and interrupts it. No status
    // lines: their diagnostics records would end a WID-7 export.
    void LogAcrossReplug(const std::vector<std::string>& logArgs, int before, int after) {
        StartSim({"--model", "WID-7", "--live", "--every", "0.1", "--no-status", "--fault",
                  "replug", "--fault-after", std::to_string(before), "--replug-after", "2"});
        if (HasFatalFailure()) {
            return;
        }
        std::vector<std::string> args = {
            "log", "--instrument", "WID-7",   "--port",      Path("pty"),  "--output",
            "run", "--org",        "run.org", "--reconnect", "--settings", Path("Harvold.ini")};
        args.insert(args.end(), logArgs.begin(), logArgs.end());
        StartCli(args);
        const bool resumed = WaitForFile("run.dat", [&](const std::vector<std::string>& lines) {
            const auto gap = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.ends_with("\tConnection resumed");
            });
            return gap != lines.end() && std::count_if(gap, lines.end(), IsRecordLine) >= after;
        });
        ASSERT_TRUE(resumed) << CliErr() << ReadFile(Path("run.dat"));
        ::kill(cli, SIGINT);
        EXPECT_EQ(WaitCli(), 0) << CliErr();
    }

    // The data file's lines from the header on, split at the gap.
    struct Gap {
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    Gap SplitAtGap(const std::vector<std::string>& lines) {
        Gap gap;
        bool lost = false;
        bool resumed = false;
        for (const std::string& line : lines) {
            if (line.starts_with(";Comment=") && line.ends_with("\tConnection lost")) {
                EXPECT_FALSE(lost);
                lost = true;
            } else if (line.starts_with(";Comment=") && line.ends_with("\tConnection resumed")) {
                EXPECT_TRUE(lost);
                EXPECT_FALSE(resumed);
                resumed = true;
            } else {
                (resumed ? gap.after : gap.before).push_back(line);
            }
        }
        EXPECT_TRUE(lost && resumed);
        return gap;
    }

    // The file passes check, and the export has a row for every record line.
    void ExpectReadableWhole(int records) {
        EXPECT_EQ(RunCli({"check", "run.dat"}), 0) << ReadFile(Path("stdout-cli.err"));
        EXPECT_EQ(RunCli({"export", "run.dat"}), 0) << CliErr();
        const std::vector<std::string> rows = SplitLines(ReadFile(Path("run.tab")));
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [](const std::string& row) {
                                    return !row.empty() &&
                                           std::isdigit(static_cast<unsigned char>(row[0])) != 0;
                                }),
                  records);
    }
};

TEST_F(CliReconnectTest, CaptureAllKeepsEveryRecordInOneFile) {
    LogAcrossReplug({"--option", "all"}, 10, 10);
    if (HasFatalFailure()) {
        return;
    }
    const std::vector<std::string> lines = SplitLines(ReadFile(Path("run.dat")));
    const Gap gap = SplitAtGap(lines);
    const auto records = [](const std::vector<std::string>& part) {
        return static_cast<int>(std::count_if(part.begin(), part.end(), IsRecordLine));
    };
    EXPECT_EQ(records(gap.before), 10);
    EXPECT_GE(records(gap.after), 10);
    const int kept = records(gap.before) + records(gap.after);
    EXPECT_EQ(lines.back(), ";Logging Stopped after " + std::to_string(kept) + " record(s)");

    // The raw copy holds what the instrument sent, nothing of the gap.
    const std::string org = ReadFile(Path("run.org"));
    EXPECT_EQ(org.find(";Comment="), std::string::npos);

    const std::string err = CliErr();
    // The device was given as a path: the wait names it, not a COM number.
    EXPECT_NE(err.find("Waiting for the instrument on " + Path("pty") + " (connection lost at "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Connection resumed"), std::string::npos) << err;
    // Not a terminal: one line per event, nothing redrawn in place.
    EXPECT_EQ(err.find('\r'), std::string::npos);
    ExpectReadableWhole(kept);
}

TEST_F(CliReconnectTest, AutoLoggingKeepsItsSchedule) {
    const auto started = std::chrono::steady_clock::now();
    LogAcrossReplug({"--option", "auto", "--interval", "2"}, 30, 2);
    if (HasFatalFailure()) {
        return;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::vector<std::string> lines = SplitLines(ReadFile(Path("run.dat")));
    const Gap gap = SplitAtGap(lines);
    const int before =
        static_cast<int>(std::count_if(gap.before.begin(), gap.before.end(), IsRecordLine));
    const int after =
        static_cast<int>(std::count_if(gap.after.begin(), gap.after.end(), IsRecordLine));
    EXPECT_GE(before, 1);
    EXPECT_GE(after, 2);
    // One record per interval at most, across the gap too.
    EXPECT_LE(before + after, static_cast<int>(elapsed / 2) + 1);
    EXPECT_EQ(lines.back(),
              ";Logging Stopped after " + std::to_string(before + after) + " record(s)");
    ExpectReadableWhole(before + after);
}

TEST_F(CliReconnectTest, WaitingEndsNormallyOnASignalOrItsDuration) {
    struct Case {
        const char* name;
        int signal;  // 0: the log's --duration ends it
    };
    const Case cases[] = {{"SIGHUP", SIGHUP}, {"SIGTERM", SIGTERM}, {"duration", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This adapter never comes back.
        StartSim({"--model", "WID-7", "--live", "--every", "0.05", "--no-status", "--fault",
                  "unplug", "--fault-after", "4"});
        std::vector<std::string> args = {
            "log", "--instrument", "WID-7", "--port",      Path("pty"),  "--option",
            "all", "--output",     "wait",  "--reconnect", "--settings", Path("Harvold.ini")};
        if (c.signal == 0) {
            args.insert(args.end(), {"--duration", "3"});
        }
        StartCli(args);
        ASSERT_TRUE(WaitForFile("wait.dat", [](const std::vector<std::string>& lines) {
            return !lines.empty() && lines.back().ends_with("\tConnection lost");
        })) << CliErr();
        if (c.signal != 0) {
            ::kill(cli, c.signal);
        }
        EXPECT_EQ(WaitCli(), 0) << CliErr();
        const std::vector<std::string> lines = SplitLines(ReadFile(Path("wait.dat")));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_TRUE(lines[lines.size() - 2].ends_with("\tConnection lost"));
        EXPECT_EQ(lines.back(), ";Logging Stopped after 4 record(s)");
        WaitExit(sim);
    }
}

TEST_F(CliReconnectTest, AKilledLogLeavesNoLockAndACheckableFile) {
    StartSim({"--model", "WID-7", "--live", "--every", "0.05", "--repeat"});
    if (HasFatalFailure()) {
        return;
    }
    const std::vector<std::string> log = {
        "log", "--instrument", "WID-7", "--port",     Path("pty"),        "--option",
        "all", "--output",     "cut",   "--settings", Path("Harvold.ini")};
    StartCli(log);
    ASSERT_TRUE(WaitForFile("cut.dat", [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(), IsRecordLine) >= 5;
    })) << CliErr();
    // As a power cut would: no trailer, no close.
    ::kill(cli, SIGKILL);
    WaitCli();

    EXPECT_EQ(RunCli({"check", "cut.dat"}), 1);
    const std::string report = ReadFile(Path("stdout-cli.err"));
    const int records = RecordsOutsideDiagnostics(SplitLines(ReadFile(Path("cut.dat"))));
    EXPECT_NE(report.find(std::to_string(records) + " Records"), std::string::npos) << report;
    EXPECT_NE(report.find("No trailer: the file ends after line "), std::string::npos) << report;
    EXPECT_EQ(report.find("Error"), std::string::npos) << report;

    // The lock died with the process: the next run opens the port at once.
    std::vector<std::string> again = log;
    again[again.size() - 3] = "next";
    StartCli(again);
    ASSERT_TRUE(WaitForFile("next.dat", [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(), IsRecordLine) >= 1;
    })) << CliErr();
    ::kill(cli, SIGINT);
    EXPECT_EQ(WaitCli(), 0) << CliErr();
    EXPECT_EQ(RunCli({"check", "next.dat"}), 0) << ReadFile(Path("stdout-cli.err"));
}

}  // namespace
}  // namespace harvold
