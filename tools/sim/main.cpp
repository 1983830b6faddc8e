// harvold-sim: a Veltrana instrument on a pseudo-terminal, for trying and
// testing the program without the hardware. See HelpText for the options.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "instrument_script.h"
#include "sim_options.h"

namespace harvold::sim {

namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
using namespace std::chrono_literals;

// A program that never purges its input gets the transmission this long after
// it opened the port.
constexpr auto kSettleTime = 500ms;
// Some programs purge more than once while setting the port up (a TCSAFLUSH
// and then a flush); the transmission waits until the purges have stopped.
constexpr auto kAfterPurge = 50ms;
// Paced bytes are written in batches at least this far apart.
constexpr auto kPacingSlice = 4ms;
// How long an unplug waits for the program to read what was sent.
constexpr auto kUnplugDrainLimit = 2s;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct SpeedRow {
    int bitsPerSecond;
    speed_t code;
};
constexpr SpeedRow kSpeeds[] = {{1200, B1200}, {4800, B4800}, {9600, B9600}};

speed_t SpeedCode(int bitsPerSecond) {
    for (const SpeedRow& row : kSpeeds) {
        if (row.bitsPerSecond == bitsPerSecond) {
            return row.code;
        }
    }
    return B9600;
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "harvold-sim: %s: %s\n", what.c_str(), std::strerror(errno));
}

// The pseudo-terminal and what watches it.
struct Terminal {
    FileDescriptor master;
    // Our own descriptor on the slave side: keeps the terminal alive (and its
    // settings) when the program closes it, and tells how much is unread.
    FileDescriptor monitor;
    // Opens and closes of the slave side by anyone else.
    FileDescriptor watcher;
    std::string slavePath;

    bool Create(InstrumentType model) {
        master.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!master.Valid() || grantpt(master.Get()) != 0 || unlockpt(master.Get()) != 0) {
            Fail("cannot create a pseudo-terminal");
            return false;
        }
        std::array<char, 128> name{};
        if (ptsname_r(master.Get(), name.data(), name.size()) != 0) {
            Fail("cannot name the pseudo-terminal");
            return false;
        }
        slavePath = name.data();
        monitor.Reset(::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        termios tio{};
        if (!monitor.Valid() || tcgetattr(monitor.Get(), &tio) != 0) {
            Fail("cannot open " + slavePath);
            return false;
        }
        // A serial line delivers bytes unchanged; so must the terminal.
        cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&tio, SpeedCode(LineSpeed(model)));
        cfsetospeed(&tio, SpeedCode(LineSpeed(model)));
        // Packet mode reports the program's purge at open as TIOCPKT_FLUSHREAD.
        int on = 1;
        if (tcsetattr(monitor.Get(), TCSANOW, &tio) != 0 ||
            ioctl(master.Get(), TIOCPKT, &on) != 0) {
            Fail("cannot configure " + slavePath);
            return false;
        }
        watcher.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!watcher.Valid() ||
            inotify_add_watch(watcher.Get(), slavePath.c_str(), IN_OPEN | IN_CLOSE) < 0) {
            Fail("cannot watch " + slavePath);
            return false;
        }
        return true;
    }
};

// --link: a symbolic link to the terminal, replacing an old link only.
bool MakeLink(const std::string& link, const std::string& target) {
    struct stat info {};
    if (lstat(link.c_str(), &info) == 0) {
        if (!S_ISLNK(info.st_mode)) {
            std::fprintf(stderr, "harvold-sim: %s exists and is not a link\n", link.c_str());
            return false;
        }
        unlink(link.c_str());
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        Fail("cannot create " + link);
        return false;
    }
    return true;
}

void RemoveLink(const std::string& link, const std::string& target) {
    std::array<char, 4096> current{};
    const ssize_t length = readlink(link.c_str(), current.data(), current.size() - 1);
    if (length > 0 && target == std::string(current.data(), static_cast<size_t>(length))) {
        unlink(link.c_str());
    }
}

class Simulator {
  public:
    Simulator(const Options& options, Terminal& terminal, int signals)
        : options_(options),
          terminal_(terminal),
          signals_(signals),
          byteTime_(std::chrono::nanoseconds(10'000'000'000LL / LineSpeed(options.model))) {}

    int Run() {
        const TimePoint launched = SteadyClock::now();
        do {
            if (!WaitForStart(launched)) {
                return failed_ ? kExitFailure : kExitOk;
            }
            InstrumentScript script(options_);
            const bool sent = Transmit(script);
            if (sent && options_.fault == Fault::Unplug) {
                Unplug();
                return kExitOk;
            }
            if (sent && options_.fault == Fault::Replug) {
                if (!Replug(launched)) {
                    return failed_ ? kExitFailure : kExitOk;
                }
                script.ResumeAfterFault();
                Transmit(script);
            }
            while (!stop_ && SessionOpen()) {
                Pump(TimePoint::max(), false);
            }
        } while (options_.repeat && !stop_);
        // A line stays up until the program has read what was sent or let go
        // of the port: closing our end now would discard what it had not read.
        WaitUntilRead(TimePoint::max());
        return failed_ ? kExitFailure : kExitOk;
    }

  private:
    bool WaitForStart(TimePoint launched) {
        if (options_.delaySeconds) {
            const TimePoint start =
                launched + std::chrono::duration_cast<SteadyClock::duration>(
                               std::chrono::duration<double>(*options_.delaySeconds));
            while (!stop_ && SteadyClock::now() < start) {
                Pump(start, false);
            }
            return !stop_;
        }
        while (!stop_) {
            while (!stop_ && openCount_ == 0) {
                Pump(TimePoint::max(), false);
            }
            while (!stop_ && openCount_ > 0) {
                const TimePoint start =
                    purged_ ? std::min(lastPurge_ + kAfterPurge, openedAt_ + kSettleTime)
                            : openedAt_ + kSettleTime;
                if (SteadyClock::now() >= start) {
                    break;
                }
                Pump(start, false);
            }
            if (openCount_ > 0) {
                break;
            }
        }
        session_ = sessions_;
        return !stop_;
    }

    // True when the whole script went out.
    bool Transmit(InstrumentScript& script) {
        const TimePoint start = SteadyClock::now();
        const auto every = std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(options_.everySeconds));
        long lineIndex = 0;
        while (const std::optional<ScriptLine> line = script.Next()) {
            if (options_.live) {
                const TimePoint due = start + every * lineIndex;
                while (Running() && SteadyClock::now() < due) {
                    Pump(due, false);
                }
            }
            ++lineIndex;
            if (!Running() || !Send(line->bytes)) {
                return false;
            }
        }
        return Running();
    }

    // With the open trigger, a transmission lasts as long as the port is open.
    bool Running() const { return !stop_ && !failed_ && (options_.delaySeconds || SessionOpen()); }
    // The open that started the transmission has not been closed; a close and
    // a new open in between count as closed.
    bool SessionOpen() const { return openCount_ > 0 && sessions_ == session_; }

    bool Send(const std::string& bytes) {
        size_t sent = 0;
        const TimePoint now = SteadyClock::now();
        nextByteDue_ = std::max(nextByteDue_, now);  // an idle line banks no time
        while (sent < bytes.size()) {
            if (!Running()) {
                return false;
            }
            size_t allowed = bytes.size() - sent;
            if (!options_.fast) {
                const TimePoint current = SteadyClock::now();
                if (current < nextByteDue_) {
                    Pump(nextByteDue_ +
                             std::max(kPacingSlice - byteTime_, SteadyClock::duration::zero()),
                         false);
                    continue;
                }
                allowed = std::min<size_t>(allowed, (current - nextByteDue_) / byteTime_ + 1);
            }
            const ssize_t written = ::write(terminal_.master.Get(), bytes.data() + sent, allowed);
            if (written > 0) {
                sent += static_cast<size_t>(written);
                nextByteDue_ += byteTime_ * written;
            } else if (errno == EAGAIN || errno == EINTR) {
                // The program is not reading; wait until the terminal has room.
                Pump(TimePoint::max(), true);
            } else {
                Fail("cannot write to the terminal");
                failed_ = true;
            }
        }
        return true;
    }

    // The adapter disappears: the program gets a hang-up. Waits first, for a
    // while, until it has read what was sent, since a hang-up discards unread
    // input.
    void Unplug() {
        WaitUntilRead(SteadyClock::now() + kUnplugDrainLimit);
        terminal_.master.Reset();
        terminal_.monitor.Reset();
    }

    // Waits until the program has read everything sent, has closed the
    // terminal, or the limit passed. The bytes reach the terminal's input
    // queue shortly after the write, so the queue must stay empty for a while.
    void WaitUntilRead(TimePoint limit) {
        int emptyChecks = 0;
        while (!stop_ && openCount_ > 0 && emptyChecks < 5 && SteadyClock::now() < limit) {
            Pump(SteadyClock::now() + 10ms, false);
            int unread = 0;
            const bool empty =
                ioctl(terminal_.monitor.Get(), FIONREAD, &unread) == 0 && unread == 0;
            emptyChecks = empty ? emptyChecks + 1 : 0;
        }
    }

    // The adapter goes away, its name with it, and a new one comes up under the
    // same name after the pause; true once the program has opened it.
    bool Replug(TimePoint launched) {
        RemoveLink(options_.linkPath, terminal_.slavePath);
        Unplug();
        const TimePoint back =
            SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                     std::chrono::duration<double>(options_.replugAfterSeconds));
        while (!stop_ && SteadyClock::now() < back) {
            Pump(back, false);
        }
        if (stop_) {
            return false;
        }
        openCount_ = 0;
        purged_ = false;
        if (!terminal_.Create(options_.model) ||
            !MakeLink(options_.linkPath, terminal_.slavePath)) {
            failed_ = true;
            return false;
        }
        return WaitForStart(launched);
    }

    // Waits for anything to happen, at most until the deadline, and takes note
    // of it: a signal, an open or close of the terminal, a purge.
    void Pump(TimePoint deadline, bool writable) {
        timespec timeout{};
        timespec* wait = nullptr;
        if (deadline != TimePoint::max()) {
            const auto left =
                std::max(deadline - SteadyClock::now(), SteadyClock::duration::zero());
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
            timeout.tv_sec = seconds.count();
            timeout.tv_nsec = std::chrono::nanoseconds(left - seconds).count();
            wait = &timeout;
        }
        pollfd fds[3] = {
            {signals_, POLLIN, 0},
            {terminal_.watcher.Get(), POLLIN, 0},
            {terminal_.master.Get(), static_cast<short>(POLLIN | (writable ? POLLOUT : 0)), 0},
        };
        if (ppoll(fds, 3, wait, nullptr) < 0) {
            return;
        }
        if (fds[0].revents != 0) {
            signalfd_siginfo info{};
            if (::read(signals_, &info, sizeof info) > 0) {
                stop_ = true;
            }
        }
        if (fds[1].revents != 0) {
            ReadOpensAndCloses();
        }
        if ((fds[2].revents & POLLIN) != 0) {
            ReadPackets();
        }
        if ((fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            std::fprintf(stderr, "harvold-sim: the terminal went away\n");
            failed_ = stop_ = true;
        }
    }

    void ReadOpensAndCloses() {
        alignas(inotify_event) char buffer[4096];
        const ssize_t length = ::read(terminal_.watcher.Get(), buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_OPEN) != 0) {
                sessions_ += openCount_ == 0 ? 1 : 0;
                ++openCount_;
                purged_ = false;
                openedAt_ = SteadyClock::now();
            }
            if ((event->mask & IN_CLOSE) != 0 && openCount_ > 0) {
                --openCount_;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }

    // Anything the program writes is dropped; the status byte tells of purges.
    void ReadPackets() {
        char packet[512];
        const ssize_t length = ::read(terminal_.master.Get(), packet, sizeof packet);
        if (length > 0 && packet[0] != TIOCPKT_DATA && (packet[0] & TIOCPKT_FLUSHREAD) != 0) {
            purged_ = true;
            lastPurge_ = SteadyClock::now();
        }
    }

    const Options& options_;
    Terminal& terminal_;
    int signals_;
    std::chrono::nanoseconds byteTime_;
    TimePoint nextByteDue_{};
    int openCount_ = 0;
    long sessions_ = 0;  // opens after which the terminal had been closed
    long session_ = 0;   // the one being served
    bool purged_ = false;
    TimePoint lastPurge_{};
    TimePoint openedAt_{};
    bool stop_ = false;
    bool failed_ = false;
};

int Main(int argc, char** argv) {
    const ParsedCommandLine parsed =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(HelpText().c_str(), stdout);
        return kExitOk;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "harvold-sim: %s (see --help)\n", parsed.error.c_str());
        return kExitUsage;
    }
    const Options& options = *parsed.options;

    // Signals arrive through a descriptor so that every wait can see them.
    sigset_t stopping;
    sigemptyset(&stopping);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&stopping, signal);
    }
    sigprocmask(SIG_BLOCK, &stopping, nullptr);
    const FileDescriptor signals(signalfd(-1, &stopping, SFD_CLOEXEC | SFD_NONBLOCK));
    Terminal terminal;
    if (!signals.Valid() || !terminal.Create(options.model)) {
        return kExitFailure;
    }
    if (!options.linkPath.empty() && !MakeLink(options.linkPath, terminal.slavePath)) {
        return kExitFailure;
    }
    std::printf("%s\n", terminal.slavePath.c_str());
    std::fflush(stdout);

    const int status = Simulator(options, terminal, signals.Get()).Run();
    if (!options.linkPath.empty()) {
        RemoveLink(options.linkPath, terminal.slavePath);
    }
    return status;
}

}  // namespace

}  // namespace harvold::sim

int main(int argc, char** argv) {
    return harvold::sim::Main(argc, argv);
}
