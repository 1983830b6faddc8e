#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/text_files.h"

namespace harvold::test {

// A program of this build, beside the test programs.
inline std::string Binary(const std::string& name) {
    return std::string(HARVOLD_BINARY_DIR) + "/" + name;
}

// Polls until the condition holds; false when it did not within the limit.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct Ended {
    bool exited = false;
    int status = -1;  // the exit status, or the signal that ended it
};

// Waits for the child and forgets it (`pid` becomes -1). One that is still
// running after the limit is killed and reported as not having exited.
inline Ended WaitEnded(pid_t& pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    int raw = 0;
    pid_t reaped = 0;
    const bool ended = WaitFor(
        [&] {
            reaped = ::waitpid(pid, &raw, WNOHANG);
            return reaped != 0;
        },
        limit);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    const bool ours = ended && reaped == pid;
    pid = -1;
    // A failed waitpid says nothing of how the child ended.
    if (!ours) {
        return Ended{};
    }
    return WIFEXITED(raw) ? Ended{true, WEXITSTATUS(raw)} : Ended{false, WTERMSIG(raw)};
}

// The exit status; -1 when the child did not end in time or was killed.
inline int WaitExit(pid_t& pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const Ended ended = WaitEnded(pid, limit);
    return ended.exited ? ended.status : -1;
}

// Runs a shell command line in `dir`, with HOME there and no user settings
// file found but `ini`; its exit status, or -1.
inline int Shell(const std::string& dir, const std::string& ini, const std::string& command) {
    const std::string line = "cd '" + dir + "' && export HOME='" + dir +
                             "' XDG_CONFIG_HOME= HARVOLD_INI='" + ini + "' && " + command;
    const int raw = std::system(line.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// harvold-cli against harvold-sim on a pseudo-terminal, both run in a fresh
// directory that holds the settings file, the terminal's link and their
// output: stderr in `<name>`, stdout in `stdout-<name>`.
class SimCliTest : public ::testing::Test {
  protected:
    SimCliTest() : dir(temp.Path()) {
        // An empty settings file: nothing of the user's is read or written.
        WriteFile(Path("Harvold.ini"), "");
    }
    ~SimCliTest() override {
        for (const pid_t pid : {cli, sim}) {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // Runs `args` in the test's directory; `prepare` runs in the child first.
    pid_t Spawn(std::vector<std::string> args, const std::string& errName,
                const std::function<void()>& prepare = {}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("HARVOLD_INI", Path("Harvold.ini").c_str(), 1);
            if (::chdir(dir.c_str()) != 0 || std::freopen("/dev/null", "r", stdin) == nullptr ||
                std::freopen(Path("stdout-" + errName).c_str(), "w", stdout) == nullptr ||
                std::freopen(Path(errName).c_str(), "w", stderr) == nullptr) {
                ::_exit(127);
            }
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

    // Starts the simulator and waits for its terminal's link.
    void StartSim(std::vector<std::string> args) {
        args.insert(args.begin(), Binary("harvold-sim"));
        args.insert(args.end(), {"--link", Path("pty")});
        sim = Spawn(args, "sim.err");
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Path("pty")); }))
            << ReadFile(Path("sim.err"));
    }

    // Ends the simulator, and with it its terminal.
    void StopSim() {
        ::kill(sim, SIGKILL);
        ::waitpid(sim, nullptr, 0);
        sim = -1;
    }

    void StartCli(std::vector<std::string> args, const std::function<void()>& prepare = {}) {
        args.insert(args.begin(), Binary("harvold-cli"));
        cli = Spawn(args, "cli.err", prepare);
    }

    int WaitCli(std::chrono::seconds limit = std::chrono::seconds(60)) {
        return WaitExit(cli, limit);
    }

    int RunCli(std::vector<std::string> args) {
        StartCli(std::move(args));
        return WaitCli();
    }

    std::string CliErr() const { return ReadFile(Path("cli.err")); }

    TempDir temp;
    std::string dir;
    pid_t sim = -1;
    pid_t cli = -1;
};

}  // namespace harvold::test
