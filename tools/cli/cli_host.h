#pragma once

#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include "connection/connection.h"
#include "connection/connection_host.h"
#include "settings/preference_settings.h"

// harvold-cli's host of the connection engine: the answers come from the
// command line, the status line and the messages go to stderr, and one thread
// runs everything from a poll() loop (signals through a signalfd, the
// inactivity timer and the --duration end through timerfds, received chunks
// through the serial hand-off's eventfd).

namespace harvold::cli {

enum class SessionKind { Transfer, Log, Capture };

// Quiet: only what a window would put in a message box (failures and the end).
// Normal: on a terminal one status line updated in place; elsewhere (a pipe, a
// file, the journal) the messages and one summary line a minute. Verbose:
// every status change on a line of its own.
enum class Verbosity { Quiet, Normal, Verbose };

struct SessionConfig {
    SessionKind kind = SessionKind::Transfer;
    const char* command = "transfer";  // for messages
    PreferenceSettings settings;       // with the command line's values applied
    std::string iniPath;               // [PORTS] pins, WID-7 probe traces
    std::string devicePath;            // a --port path; empty: map the COM number
    std::string output;                // the .dat or .cap file
    std::optional<std::string> org;    // the raw copy; nullopt: the proposed name
    LoggingOption option = LoggingOption::ViewOnly;
    std::optional<std::chrono::milliseconds> duration;
    Verbosity verbosity = Verbosity::Normal;
    std::string statusFile;  // --status-file; empty for none
};

class CliHost final : public ConnectionEvents, public ConnectionQuestions, public EngineServices {
  public:
    explicit CliHost(const SessionConfig& config);

    // --- ConnectionEvents: the messages, the status line and the capture's
    // progress; the chart and the controls have nothing to show here ---
    void Alert(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void SetStatus(LineKind kind, const std::string& text) override;
    void CaptureStarted() override;
    void CaptureProgress(long long totalBytes, const std::string& chunkText) override;
    void CaptureEnded() override;

    // --- ConnectionQuestions: the command line holds the answers ---
    bool Confirm(const Confirmation& question) override;
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override;
    std::optional<LoggingOption> ChooseLoggingOption() override;

    // --- EngineServices ---
    void StartTimer(int id, std::chrono::milliseconds period) override;
    void KillTimer(int id) override;
    void Post(const PostedMessage& message) override;

    // Messages shown before the command starts (the idle instructions) are
    // not for a terminal.
    void BeginCommand() { started_ = true; }
    std::optional<PostedMessage> TakePosted();
    // A line of its own, unless quiet; shown on a terminal too.
    void PrintNote(const std::string& text);
    // The minute's summary: for a pipe, a file or the journal only.
    void PrintSummary(const std::string& text);
    // Error reports of the instrument seen so far.
    long long InstrumentErrors() const { return instrumentErrors_; }
    const std::string& LastStatus() const { return lastStatus_; }
    int TimerFd() const { return timerFd_; }
    int TimerId() const { return timerId_; }
    ~CliHost() override;

  private:
    // event: a state change that a pipe, a file or the journal gets too.
    void PrintStatus(const std::string& text, bool event = false);
    void EndStatusLine();
    void PrintBlock(const std::string& text);
    // The engine names COM numbers; a run given a device path names the device.
    std::string NameDevice(const std::string& text) const;

    const SessionConfig& config_;
    std::deque<PostedMessage> posted_;
    int timerFd_ = -1;
    int timerId_ = 0;
    bool started_ = false;
    bool terminal_ = false;
    bool statusOpen_ = false;  // a status line without its line end is on the terminal
    std::string lastStatus_;
    std::string lastBlock_;
    long long instrumentErrors_ = 0;
};

// Runs the command's connection from its start to its end; the exit status.
int RunSession(const SessionConfig& config);

}  // namespace harvold::cli
