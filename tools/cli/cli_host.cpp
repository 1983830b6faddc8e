#include "cli_host.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "common/clock.h"
#include "common/paths.h"
#include "common/text_encoding.h"
#include "common/text_escape.h"
#include "common/text_format.h"
#include "connection/reception.h"
#include "connection/serial_session.h"
#include "serial/serial_port.h"
#include "station_status.h"

namespace harvold::cli {
namespace {

// Status-line texts of the live display, as a terminal shows them.
struct StatusFormat {
    LineKind kind;
    const char* format;
};

constexpr StatusFormat kStatusFormats[] = {
    {LineKind::WarmUp,
     "Warm Up [%s \xB0"
     "C]"},
    {LineKind::Initialising, "Initialising [%s]"},
    {LineKind::Error, "Error : %s"},
    {LineKind::Zeroing, "Zeroing [%s]"},
    {LineKind::Diagnostics, "Diagnostics: %s"},
};

constexpr InstrumentType kBannerInstruments[] = {kLun3, kWid7, kMab6, kDyk2};

std::string ForTerminal(std::string text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i] == '\r' ? '\n' : text[i];
    }
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    // Instrument texts reach the terminal: none may act on it.
    return Windows1252ToUtf8(EscapeControls(out, '\n'));
}

std::string StatusText(LineKind kind, const std::string& text) {
    if (IsBanner(kind)) {
        const std::string name =
            InstrumentName(kBannerInstruments[ToInt(kind) - ToInt(LineKind::Lun3Banner)]);
        const size_t first = text.find('\t');
        const size_t second = first == text.npos ? text.npos : text.find('\t', first + 1);
        if (second == text.npos || text.find('\t', second + 1) != text.npos) {
            return name + " - Bad Version Info";
        }
        return FormatText("%s - SN%s - V%s", name.c_str(),
                          text.substr(first + 1, second - first - 1).c_str(),
                          text.substr(second + 1).c_str());
    }
    for (const StatusFormat& status : kStatusFormats) {
        if (status.kind == kind) {
            std::string shown = text;
            for (char& c : shown) {
                c = c == '\t' ? ' ' : c;
            }
            return FormatText(status.format, shown.c_str());
        }
    }
    return text;
}

void SetTimer(int fd, std::chrono::milliseconds period, bool repeat) {
    itimerspec timerSpec{};
    timerSpec.it_value.tv_sec = static_cast<time_t>(period.count() / 1000);
    timerSpec.it_value.tv_nsec = static_cast<long>(period.count() % 1000) * 1000000L;
    if (repeat) {
        timerSpec.it_interval = timerSpec.it_value;
    }
    ::timerfd_settime(fd, 0, &timerSpec, nullptr);
}

// Empties a timerfd or eventfd that poll() reported readable; false when it
// had nothing after all (a timer set again meanwhile).
bool Drain(int fd) {
    uint64_t count = 0;
    ssize_t got = 0;
    while ((got = ::read(fd, &count, sizeof count)) < 0 && errno == EINTR) {
    }
    return got == static_cast<ssize_t>(sizeof count) && count > 0;
}

// Owns a descriptor for the loop's lifetime.
struct Fd {
    int fd = -1;
    explicit Fd(int value) : fd(value) {}
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

}  // namespace

CliHost::CliHost(const SessionConfig& config)
    : config_(config),
      timerFd_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
      terminal_(::isatty(STDERR_FILENO) == 1) {}

CliHost::~CliHost() {
    EndStatusLine();
    if (timerFd_ >= 0) {
        ::close(timerFd_);
    }
}

void CliHost::Alert(const std::string& text) {
    PrintBlock(text);
}

bool CliHost::Confirm(const Confirmation&) {
    // The command itself is the answer: capture was asked for, and a signal
    // or the end of --duration means stop.
    return true;
}

std::optional<std::string> CliHost::ChooseSaveFile(const SaveFileRequest& request) {
    if (request.defaultExtension == "org") {
        if (config_.org) {
            return config_.org;
        }
        // The settings keep a raw copy: beside the data file, as the dialog proposes.
        if (request.initialDirectory.empty()) {
            return request.initialName;
        }
        return JoinPath(request.initialDirectory, request.initialName);
    }
    return config_.output;
}

std::optional<LoggingOption> CliHost::ChooseLoggingOption() {
    return config_.option;
}

void CliHost::StartTimer(int id, std::chrono::milliseconds period) {
    timerId_ = id;
    SetTimer(timerFd_, period, true);
}

void CliHost::KillTimer(int id) {
    if (id == timerId_) {
        SetTimer(timerFd_, std::chrono::milliseconds(0), false);
    }
}

void CliHost::Post(const PostedMessage& message) {
    posted_.push_back(message);
}

std::optional<PostedMessage> CliHost::TakePosted() {
    if (posted_.empty()) {
        return std::nullopt;
    }
    const PostedMessage message = posted_.front();
    posted_.pop_front();
    return message;
}

void CliHost::ShowMessage(const std::string& text) {
    if (started_ && config_.verbosity != Verbosity::Quiet) {
        PrintBlock(NameDevice(text));
    }
}

void CliHost::SetStatus(LineKind kind, const std::string& text) {
    const std::string shown = StatusText(kind, text);
    if (kind == LineKind::Error && ForTerminal(shown) != lastStatus_) {
        ++instrumentErrors_;
    }
    // The engine's own states (waiting for the device, resumed) and the
    // instrument's errors are events a journal keeps; counters are not.
    PrintStatus(shown, kind == LineKind::Plain || kind == LineKind::Error);
}

std::string CliHost::NameDevice(const std::string& text) const {
    const std::string opened = FormatText("Com Port %d opened", config_.settings.comPort);
    if (config_.devicePath.empty() || !text.starts_with(opened)) {
        return text;
    }
    return EscapeControls(config_.devicePath) + " opened" + text.substr(opened.size());
}

void CliHost::PrintNote(const std::string& text) {
    if (config_.verbosity == Verbosity::Quiet) {
        return;
    }
    EndStatusLine();
    std::fprintf(stderr, "%s\n", ForTerminal(text).c_str());
    std::fflush(stderr);
    // The status line is drawn again at its next change.
    lastStatus_.clear();
}

void CliHost::PrintSummary(const std::string& text) {
    if (terminal_ || config_.verbosity != Verbosity::Normal) {
        return;
    }
    std::fprintf(stderr, "%s\n", ForTerminal(text).c_str());
    std::fflush(stderr);
}

void CliHost::CaptureStarted() {
    if (config_.verbosity != Verbosity::Quiet) {
        PrintBlock("Capturing into " + EnsureExtension(config_.output, "cap") +
                   " (interrupt to stop)");
    }
    PrintStatus("0 bytes received");
}

void CliHost::CaptureProgress(long long totalBytes, const std::string&) {
    PrintStatus(FormatText("%lld bytes received", totalBytes));
}

void CliHost::CaptureEnded() {
    EndStatusLine();
}

void CliHost::PrintStatus(const std::string& text, bool event) {
    const std::string shown = ForTerminal(text);
    // The engine refreshes some texts more than once per line received.
    if (shown == lastStatus_) {
        return;
    }
    lastStatus_ = shown;
    if (config_.verbosity == Verbosity::Verbose) {
        EndStatusLine();
        std::fprintf(stderr, "%s\n", shown.c_str());
    } else if (config_.verbosity == Verbosity::Normal && terminal_) {
        std::fprintf(stderr, "\r\033[K%s", shown.c_str());
        statusOpen_ = true;
    } else if (config_.verbosity == Verbosity::Normal && event) {
        std::fprintf(stderr, "%s\n", shown.c_str());
    } else {
        // A pipe, a file or the journal gets the minute's summary instead of
        // a line per record.
        return;
    }
    std::fflush(stderr);
}

void CliHost::EndStatusLine() {
    if (statusOpen_) {
        std::fputc('\n', stderr);
        statusOpen_ = false;
    }
}

void CliHost::PrintBlock(const std::string& text) {
    // The engine shows some messages both in its message area and in a box;
    // a terminal needs them once.
    if (text == lastBlock_) {
        return;
    }
    lastBlock_ = text;
    EndStatusLine();
    lastStatus_.clear();
    std::fprintf(stderr, "%s\n", ForTerminal(text).c_str());
    std::fflush(stderr);
}

// --- The session ---------------------------------------------------------------

namespace {

class Session {
  public:
    explicit Session(const SessionConfig& config)
        : config_(config),
          host_(config),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          duration_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
          minute_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
          serial_(
              [this] {
                  const uint64_t one = 1;
                  static_cast<void>(::write(wake_.fd, &one, sizeof one));
              },
              config.iniPath),
          engine_(host_, host_, host_, serial_.Link(), clock_, config.iniPath) {
        serial_.Attach(engine_);
        if (!config.devicePath.empty()) {
            serial_.Link().SetFixedDevice(config.devicePath);
        }
    }

    int Run(int signals) {
        engine_.ApplySettings(config_.settings);
        host_.BeginCommand();
        switch (config_.kind) {
            case SessionKind::Transfer:
                engine_.StartTransfer();
                break;
            case SessionKind::Log:
                engine_.StartLog();
                break;
            case SessionKind::Capture:
                engine_.CaptureData();
                break;
        }
        if (config_.duration) {
            SetTimer(duration_.fd, *config_.duration, false);
        }
        SetTimer(minute_.fd, kSummaryPeriod, true);
        Observe();
        Loop(signals);
        if (config_.kind == SessionKind::Capture) {
            return engine_.LastCaptureEnd() && engine_.LastCaptureEnd()->succeeded ? 0 : 1;
        }
        const bool succeeded = engine_.LastEnd() && engine_.LastEnd()->succeeded;
        failed_ = !succeeded;
        Observe();
        if (!WriteStatus() && succeeded) {
            return 1;
        }
        if (config_.kind == SessionKind::Log && config_.option != LoggingOption::ViewOnly) {
            host_.PrintNote(FormatText("harvold-cli log: %lld %s in %lld %s", Records(),
                                       Records() == 1 ? "record" : "records", files_,
                                       files_ == 1 ? "file" : "files"));
        }
        return succeeded ? 0 : 1;
    }

  private:
    static constexpr std::chrono::milliseconds kSummaryPeriod{60000};

    // Records kept in this run: those of the files a capture-all log left
    // behind (each full when it continued) and those of the current file.
    long long Records() const {
        const ConnectionState& state = engine_.State();
        const bool viewOnly =
            config_.kind == SessionKind::Log && config_.option == LoggingOption::ViewOnly;
        return banked_ + (viewOnly ? state.recordsShown : state.recordCount);
    }

    tools::StationState CurrentState() const {
        if (!engine_.ConnectionRunning()) {
            return tools::StationState::Stopped;
        }
        return engine_.State().waitingForDevice ? tools::StationState::Waiting
                                                : tools::StationState::Logging;
    }

    // Takes note of what the engine did since the last call: files continued,
    // records kept, state changes (which rewrite the status file at once).
    void Observe() {
        const ConnectionState& state = engine_.State();
        if (files_ == 0 && !state.datPath.empty()) {
            datPath_ = state.datPath;
            files_ = 1;
        }
        // A capture-all log goes on in a new file once one is full, and the
        // engine counts that file's lines from 0 again.
        if (state.recordCount < lastFileCount_) {
            banked_ += std::max<long long>(lastFileCount_, Connection::kRecordsPerFile);
            ++files_;
        }
        lastFileCount_ = state.recordCount;
        const long long records = Records();
        if (records != lastRecords_) {
            lastRecords_ = records;
            lastRecordTime_ = static_cast<std::int64_t>(::time(nullptr));
        }
        const tools::StationState current = CurrentState();
        if (current != state_) {
            if (state_ == tools::StationState::Waiting && current == tools::StationState::Logging) {
                ++reconnects_;
            }
            state_ = current;
            WriteStatus();
        }
    }

    tools::StationStatus Status() const {
        tools::StationStatus status;
        status.state = state_;
        status.port = config_.devicePath.empty() ? FormatText("COM%d", config_.settings.comPort)
                                                 : config_.devicePath;
        status.output = datPath_.empty() ? config_.output : datPath_;
        status.records = Records();
        status.files = files_;
        status.lastRecordTime = lastRecordTime_;
        status.updatedTime = static_cast<std::int64_t>(::time(nullptr));
        status.reconnects = reconnects_;
        status.errors = host_.InstrumentErrors() + (failed_ ? 1 : 0);
        if (!status.output.empty()) {
            status.bytesFree = tools::FreeBytesAt(status.output);
        }
        return status;
    }

    // False when the status file was asked for and could not be written; the
    // reason is told once until a write succeeds again.
    bool WriteStatus() {
        if (config_.statusFile.empty()) {
            return true;
        }
        const std::optional<std::string> failure =
            tools::WriteStatusFile(config_.statusFile, Status());
        if (failure && !statusFailing_) {
            std::fprintf(stderr, "harvold-cli %s: %s\n", config_.command, failure->c_str());
        }
        statusFailing_ = failure.has_value();
        return !statusFailing_;
    }

    void OnMinute() {
        Drain(minute_.fd);
        Observe();
        WriteStatus();
        if (config_.kind == SessionKind::Log && config_.option != LoggingOption::ViewOnly) {
            std::string summary = FormatText("harvold-cli log: %s, %lld records",
                                             tools::StateWord(state_), Records());
            if (lastRecordTime_) {
                summary += FormatText(", last %llds ago",
                                      static_cast<long long>(::time(nullptr) - *lastRecordTime_));
            }
            host_.PrintSummary(summary);
        } else if (!host_.LastStatus().empty()) {
            host_.PrintSummary(host_.LastStatus());
        }
    }

    bool Running() const {
        return config_.kind == SessionKind::Capture ? engine_.Capturing()
                                                    : engine_.ConnectionRunning();
    }

    void DeliverPosted() {
        while (const std::optional<PostedMessage> message = host_.TakePosted()) {
            engine_.Deliver(*message);
        }
    }

    void Stop() {
        if (config_.kind == SessionKind::Capture) {
            engine_.StopCapture();
        } else {
            engine_.StopConnection(engine_.State().mode);
        }
    }

    void OnSignal(int signals) {
        signalfd_siginfo info{};
        while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGUSR1) {
                if (config_.kind == SessionKind::Log &&
                    config_.option == LoggingOption::ManualLogging) {
                    engine_.RequestRecord();
                }
            } else {
                Stop();
            }
            DeliverPosted();
        }
    }

    void OnSerial() {
        Drain(wake_.fd);
        serial_.Pump([this] {
            DeliverPosted();
            Observe();
        });
    }

    void Loop(int signals) {
        DeliverPosted();
        while (Running()) {
            pollfd fds[] = {{signals, POLLIN, 0},
                            {host_.TimerFd(), POLLIN, 0},
                            {duration_.fd, POLLIN, 0},
                            {wake_.fd, POLLIN, 0},
                            {serial_.WatchDescriptor(), POLLIN, 0},
                            {minute_.fd, POLLIN, 0}};
            if (::poll(fds, 6, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                std::fprintf(stderr, "harvold-cli %s: poll: %s\n", config_.command,
                             std::strerror(errno));
                Stop();
                DeliverPosted();
                break;
            }
            if (fds[3].revents != 0) {
                OnSerial();
            }
            if (fds[0].revents != 0) {
                OnSignal(signals);
            }
            // Data handled just above (after a stall, say) set the inactivity
            // timer again: an expiry seen before that is void.
            if (fds[1].revents != 0 && Drain(host_.TimerFd())) {
                engine_.OnTimer(host_.TimerId());
                DeliverPosted();
            }
            if (fds[2].revents != 0) {
                Drain(duration_.fd);
                Stop();
                DeliverPosted();
            }
            if (fds[4].revents != 0) {
                serial_.PumpDeviceWatch([this] { DeliverPosted(); });
            }
            if (fds[5].revents != 0) {
                OnMinute();
            }
            Observe();
        }
        // A capture or connection that ended through an error closed the
        // port already; this covers a loop that gave up.
        serial_.Close();
    }

    const SessionConfig& config_;
    SystemClock clock_;
    CliHost host_;
    Fd wake_;
    Fd duration_;
    Fd minute_;  // the summary line and the status file
    SerialSession serial_;
    Connection engine_;
    // The run so far, across continuation files and reconnects.
    std::string datPath_;
    long long files_ = 0;
    long long banked_ = 0;
    int lastFileCount_ = 0;
    long long lastRecords_ = 0;
    std::optional<std::int64_t> lastRecordTime_;
    long long reconnects_ = 0;
    bool failed_ = false;
    bool statusFailing_ = false;
    tools::StationState state_ = tools::StationState::Stopped;
};

}  // namespace

int RunSession(const SessionConfig& config) {
    // Blocked before any thread starts, so that the serial reader inherits the
    // mask and only the loop's signalfd sees these signals.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGHUP);  // a closed terminal or SSH session stops like SIGTERM
    sigaddset(&mask, SIGUSR1);
    // They stay blocked until the process exits: one arriving after the loop
    // has ended must not kill it before it reports its status.
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    const Fd signals(::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK));
    auto session = std::make_unique<Session>(config);
    return session->Run(signals.fd);
}

}  // namespace harvold::cli
