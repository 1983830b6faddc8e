/*
 * Test doubles for the connection engine's surroundings. ScriptedHost answers the engine's
 * questions from queues the test fills, logs each event call in public members for later
 * assertions, and holds posted messages until DeliverAll passes them to Connection::Deliver.
 * FakeLink stands in for the serial port: the test sets its open result, device check and watch
 * result, and it counts opens, closes and checks. A test typically fills the answer queues, drives
 * the Connection, calls DeliverAll to run what the engine posted, then inspects the logged calls
 * and the control states.
 */
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "connection/connection.h"
#include "connection/connection_host.h"

// A host that answers the engine's questions from a script, records every
// call, and delivers posted messages only when the test says so. With a fake
// clock, whole connections run without threads, windows or real time.

namespace harvold::testing {

struct StatusCall {
    int show;
    int kind;
    std::string text;
    bool operator==(const StatusCall&) const = default;
};

struct RecordCall {
    InstrumentType instrument;
    std::string line;
    int crossMark;
    int showStatus;
    bool operator==(const RecordCall&) const = default;
};

class ScriptedHost final : public ConnectionEvents,
                           public ConnectionQuestions,
                           public EngineServices {
  public:
    // --- Answers ---
    std::deque<std::optional<std::string>> saveFiles;
    // Each Confirm consumes the front answer; once the queue is empty, every question is answered
    // yes.
    std::deque<bool> yesNoAnswers;
    // Returned on every call and never consumed, unlike the queues above; when unset,
    // ChooseLoggingOption gives nullopt.
    std::optional<LoggingOption> loggingOption;

    // --- What the engine did ---
    std::vector<std::string> messageBoxes;
    std::vector<std::string> questions;
    std::vector<Confirmation::Kind> questionKinds;
    std::vector<SaveFileRequest> saveRequests;
    std::vector<std::string> panelMessages;
    std::vector<StatusCall> statuses;
    std::vector<RecordCall> records;
    std::vector<DisplayConfiguration> configurations;
    int displayResets = 0;
    std::deque<PostedMessage> queue;
    // Maps a timer id to its latest period; starting a running id only replaces the period, while
    // timerStarts still counts the call.
    std::map<int, std::chrono::milliseconds> timers;  // running timers
    int timerStarts = 0;
    ControlStates controls;      // every control's last applied state
    std::optional<bool> paused;  // the last pause state reported
    bool captureDialogShown = false;
    std::vector<std::pair<long long, std::string>> captureUpdates;

    void Alert(const std::string& text) override { messageBoxes.push_back(text); }
    bool Confirm(const Confirmation& question) override {
        questions.push_back(question.text);
        questionKinds.push_back(question.kind);
        if (yesNoAnswers.empty()) {
            return true;
        }
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override {
        saveRequests.push_back(request);
        // An empty queue and a nullopt entry both give nullopt, but only the entry is consumed;
        // the request is logged either way.
        if (saveFiles.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = saveFiles.front();
        saveFiles.pop_front();
        return answer;
    }
    std::optional<LoggingOption> ChooseLoggingOption() override { return loggingOption; }
    void StartTimer(int id, std::chrono::milliseconds period) override {
        timers[id] = period;
        ++timerStarts;
    }
    void KillTimer(int id) override { timers.erase(id); }
    void Post(const PostedMessage& message) override { queue.push_back(message); }
    void ControlsChanged(const ControlStates& states) override {
        for (int i = 0; i < kControlCount; ++i) {
            // An entry is copied only when it tests true, and any other entry leaves the stored
            // state as it was, so controls accumulates across calls.
            if (states.enabled[static_cast<size_t>(i)]) {
                controls.enabled[static_cast<size_t>(i)] = states.enabled[static_cast<size_t>(i)];
            }
        }
    }
    void PauseChanged(bool pause) override { paused = pause; }
    void ConfigureDisplay(const DisplayConfiguration& configuration) override {
        configurations.push_back(configuration);
    }
    void AddRecord(InstrumentType instrument, const std::string& line, RecordMarks marks) override {
        // Marks are stored as 0 or 1, so RecordCall holds plain ints and compares with its
        // defaulted equality.
        records.push_back({instrument, line, marks.stored ? 1 : 0, marks.showStatus ? 1 : 0});
    }
    void ShowMessage(const std::string& text) override { panelMessages.push_back(text); }
    void SetStatus(LineKind kind, const std::string& text) override {
        // Shown statuses carry 1, and clears carry 0 with the Ignored kind and no text, so one
        // vector keeps the whole order of shows and clears.
        statuses.push_back({1, ToInt(kind), text});
    }
    void ClearStatus() override { statuses.push_back({0, ToInt(LineKind::Ignored), ""}); }
    void ResetDisplay() override { ++displayResets; }
    void CaptureStarted() override { captureDialogShown = true; }
    void CaptureProgress(long long totalBytes, const std::string& chunkText) override {
        captureUpdates.emplace_back(totalBytes, chunkText);
    }
    void CaptureEnded() override { captureDialogShown = false; }

    // Hands every queued message to the engine, in order, as a host's event
    // loop does once the current call has returned.
    int DeliverAll(Connection& connection) {
        int delivered = 0;
        while (!queue.empty()) {
            // The front is copied before pop_front destroys it. Messages the engine posts during
            // Deliver are appended and delivered in this same loop, so it ends only once the queue
            // stays empty.
            const PostedMessage message = queue.front();
            queue.pop_front();
            connection.Deliver(message);
            ++delivered;
        }
        return delivered;
    }
    // A control with no recorded state counts as disabled.
    bool Enabled(Control control) const { return controls.Get(control).value_or(false); }
};

class FakeLink final : public SerialLink {
  public:
    PortOpenResult openResult{PortOpenResult::Status::Opened};
    bool open = false;
    int opens = 0;
    int closes = 0;
    int portNumber = 0;
    InstrumentType lineSpeedFor = kNoInstrument;
    std::string device = "/dev/ttyFAKE0";

    PortOpenResult Open() override {
        ++opens;
        // An already open link reports AlreadyOpen and ignores openResult, though the call is
        // still counted.
        if (open) {
            return {PortOpenResult::Status::AlreadyOpen};
        }
        // Only an Opened result marks the link open; any other status is returned with the link
        // left closed.
        if (openResult.status == PortOpenResult::Status::Opened) {
            open = true;
        }
        return openResult;
    }
    void Close() override {
        // Only closes of an open link are counted.
        if (open) {
            ++closes;
        }
        open = false;
    }
    bool IsOpen() const override { return open; }
    void SetLineSpeed(InstrumentType instrument) override {
        lineSpeedFor = instrument;
        // Changing the line speed leaves the link closed, so the engine has to open it again.
        open = false;
    }
    void SetPortNumber(int comPort) override { portNumber = comPort; }
    std::string DevicePath() const override { return device; }
    std::optional<int> CheckDevice() override {
        ++checks;
        return checkError;
    }
    bool WatchDevice() override {
        // watching follows watchResult, so a failed watch leaves it false.
        watching = watchResult;
        return watchResult;
    }
    void StopWatching() override { watching = false; }

    bool watchResult = true;
    bool watching = false;
    std::optional<int> checkError;  // nullopt: a device is there
    int checks = 0;
};

}  // namespace harvold::testing
