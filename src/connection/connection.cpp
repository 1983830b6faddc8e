/*
 * Runs one instrument session over a serial link at a time: a Transfer dump, a Log of live
 * records, or a raw capture of bytes into a file. Each start method checks the device, asks for
 * files, opens the port, then calls BeginConnection and OpenDataFiles in that order. Arriving
 * bytes gather in state_.receiveBuffer and go to Receive, or straight to the capture file in
 * capture mode. Ends from Stop, failures and the timer are posted tagged with connectionId_ and
 * reach EndSequence through Deliver, so only the first end of the current connection acts;
 * EndSequence closes files and port and stores the outcome in lastEnd_.
 */
#include "connection/connection.h"

#include <utility>

#include "common/paths.h"
#include "common/text_encoding.h"
#include "common/text_escape.h"
#include "common/text_format.h"
#include "connection/connection_texts.h"
#include "connection/window_texts.h"
#include "datafile/data_file_lines.h"
#include "datafile/raw_copy.h"
#include "instrument/instrument_traits.h"

namespace harvold {

Connection::Connection(ConnectionEvents& events, ConnectionQuestions& questions,
                       EngineServices& services, SerialLink& link, const Clock& clock,
                       std::string iniPath)
    : events_(events),
      questions_(questions),
      services_(services),
      link_(link),
      clock_(clock),
      iniPath_(std::move(iniPath)) {
    // The name is filled from the default instrument so it is valid before ApplySettings runs.
    state_.instrumentName = InstrumentName(state_.instrument);
    context_.clock = &clock_;
}

// --- Settings --------------------------------------------------------------

void Connection::ApplySettings(const PreferenceSettings& settings) {
    // Integer flags from the preferences become bools by comparing with 0.
    state_.instrument = settings.instrument;
    state_.comPort = settings.comPort;
    state_.saveOrgFile = settings.saveOrgFile != 0;
    state_.decimalChar = settings.decimalChar;
    state_.interval = settings.interval;
    state_.frequency = settings.frequency;
    state_.recordingBlocks = settings.recordingBlocks != 0;
    state_.recordsPerBlock = settings.recordsPerBlock;
    state_.resumeLogging = settings.resumeLogging != 0;
    state_.graph = GraphOf(settings);
    // Mirrored into the parsing context so lines read after this use the new decimal character.
    context_.decimalChar = state_.decimalChar;
    link_.SetPortNumber(state_.comPort);
    // Uses the probe GraphOf chose, which for a porometer is always kPorometerProbe.
    ApplyInstrument(state_.graph.probe);
}

void Connection::ApplyGraphSettings(const PreferenceSettings& settings) {
    state_.graph = GraphOf(settings);
    events_.ConfigureDisplay(Display(state_.graph.probe, state_.mode));
}

GraphSettings Connection::GraphOf(const PreferenceSettings& settings) const {
    GraphSettings graph{settings.plotSpan, settings.analyserRange, settings.probe,
                        settings.graphVar};
    // A porometer ignores the probe in the preferences.
    if (IsPorometer(state_.instrument)) {
        graph.probe = kPorometerProbe;
    }
    return graph;
}

void Connection::ApplyInstrument(int probe) {
    // For an unknown instrument nothing changes: mode, controls and display stay as they were.
    if (!IsKnownInstrument(state_.instrument)) {
        return;
    }
    if (const std::optional<ConnectionMode> mode = DirectionOnApply(state_.instrument)) {
        state_.mode = *mode;
    }
    // Resetting the previous probe and line kind keeps bookkeeping of the old instrument from
    // shaping the next file.
    context_.previousProbe = kNoProbe;
    state_.lastKind = LineKind::Ignored;
    link_.SetLineSpeed(state_.instrument);
    state_.instrumentName = InstrumentName(state_.instrument);
    events_.ShowMessage(
        IdleInstructionMessage(state_.instrument, state_.instrumentName, state_.comPort));
    EnableControls(true);
    events_.ConfigureDisplay(Display(probe, state_.mode));
}

bool Connection::ChooseDataFiles(bool withOrg) {
    // Cleared first so a cancelled dialog leaves no paths from an earlier run.
    state_.datPath.clear();
    state_.orgPath.clear();
    const std::optional<std::string> dat = questions_.ChooseSaveFile(
        SaveFileRequest{"Save dat file as...", "Data Files (*.dat)", "*.dat", "dat", "", ""});
    if (!dat || dat->empty()) {
        return false;
    }
    const std::string datPath = EnsureExtension(*dat, "dat");
    if (withOrg) {
        // The org dialog opens in the dat file's directory with the dat file's name less its
        // extension.
        const std::optional<std::string> org = questions_.ChooseSaveFile(SaveFileRequest{
            "Save org file as...", "Org Files (*.org)", "*.org", "org", DirectoryOf(datPath, true),
            ReplaceExtension(FileNameOf(datPath), "dat", "")});
        if (!org || org->empty()) {
            return false;
        }
        state_.orgPath = EnsureExtension(*org, "org");
    }
    // Stored only once every dialog succeeded, so a cancelled org choice leaves both paths empty.
    state_.datPath = datPath;
    return true;
}

// --- Starting a connection ---------------------------------------------------

void Connection::StartTransfer() {
    if (Connected()) {
        events_.Alert(kAlreadyConnected);
        return;
    }
    if (!DevicePresent(kPortOpenFailed) || !ChooseDataFiles(state_.saveOrgFile)) {
        return;
    }
    state_.receiveBuffer.clear();
    state_.recordCount = 0;
    state_.diagnosticsCount = 0;
    state_.result = ConnectionResult::Success;
    // Bookkeeping left over from an earlier connection must not shape this
    // file: a DYK-2 dump always opens its WID-7 block, and no diagnostics
    // block of an old log is closed in it.
    context_.previousProbe = kNoProbe;
    state_.lastKind = LineKind::Ignored;
    // A failed port open returns before BeginConnection, so running_ stays false and no end is
    // posted.
    if (!OpenPort(kPortOpenFailed)) {
        return;
    }
    // Must precede OpenDataFiles: a file failure there calls Fail, whose posted end needs the new
    // connectionId_ and running_ true to reach EndSequence.
    BeginConnection(ConnectionMode::Transfer);
    // Every record shown as received is in the file: the cost is nothing at
    // the instruments' speeds.
    writer_.SetWriteThrough(true);
    if (!OpenDataFiles(ConnectionMode::Transfer, ConnectionResult::FileWriteFailed)) {
        return;
    }
    ShowConnectionOpened();
    EnableControls(false);
}

void Connection::StartLog() {
    if (Connected()) {
        events_.Alert(kAlreadyConnected);
        return;
    }
    // Counters are reset before the device check, unlike StartTransfer; the receive buffer is
    // cleared later by OpenPort.
    state_.recordCount = 0;
    state_.diagnosticsCount = 0;
    state_.recordsShown = 0;
    state_.lastKind = LineKind::Ignored;
    context_.previousProbe = kNoProbe;

    if (!DevicePresent(kPortOpenFailed)) {
        return;
    }
    const std::optional<LoggingOption> option = questions_.ChooseLoggingOption();
    if (!option) {
        return;
    }
    state_.loggingOption = *option;
    // ViewOnly shows records without writing them, so it neither asks for files nor opens them
    // below.
    if (state_.loggingOption != LoggingOption::ViewOnly) {
        if (!ChooseDataFiles(state_.saveOrgFile)) {
            return;
        }
    }
    // The schedule starts from the current time before the port opens.
    schedule_.Start(
        LogSchedulePlan{state_.loggingOption == LoggingOption::AutoLogging, state_.interval,
                        state_.frequency, state_.recordingBlocks, state_.recordsPerBlock},
        clock_.NowOleDate());
    if (!OpenPort(kPortOpenFailed)) {
        return;
    }
    state_.result = ConnectionResult::Success;
    state_.paused = false;
    BeginConnection(ConnectionMode::Log);
    // A log may run for days: every record reaches the disk soon after it
    // arrives, not only when a buffer fills.
    writer_.SetWriteThrough(true);
    if (state_.loggingOption != LoggingOption::ViewOnly &&
        !OpenDataFiles(ConnectionMode::Log, ConnectionResult::FileOpenFailed)) {
        return;
    }
    ShowConnectionOpened();
    EnableControls(false);
    EnableRecord(false);
    events_.PauseChanged(false);
}

bool Connection::DevicePresent(const char* failureFormat) {
    // An error number from CheckDevice means the device is missing; it is reported as a port
    // failure.
    const std::optional<int> error = link_.CheckDevice();
    if (!error) {
        return true;
    }
    ReportPortFailure(failureFormat, PortOpenResult::Failure(*error));
    return false;
}

bool Connection::OpenPort(const char* failureFormat) {
    const PortOpenResult status = link_.Open();
    if (status.status == PortOpenResult::Status::Opened) {
        // Bytes left from an earlier session must not join the first line of this one.
        state_.receiveBuffer.clear();
        return true;
    }
    ReportPortFailure(failureFormat, status);
    return false;
}

void Connection::ReportPortFailure(const char* failureFormat, const PortOpenResult& status) {
    // Compares the pointer, not the text, so only callers passing the kPortOpenFailed constant
    // itself get the device-path wording and the status-line update; other formats receive the
    // port number.
    const std::string first = failureFormat == kPortOpenFailed && link_.DeviceGiven()
                                  ? std::string(kDevicePortOpenFailed)
                                  : FormatText(failureFormat, state_.comPort);
    const std::string message = first + PortFailureDetail(status, link_.DevicePath());
    if (failureFormat == kPortOpenFailed) {
        // The status line would still tell how the last connection ended.
        events_.ClearStatus();
        events_.ShowMessage(message);
    }
    events_.Alert(message);
}

void Connection::BeginConnection(ConnectionMode mode) {
    state_.mode = mode;
    context_.mode = mode;
    context_.decimalChar = state_.decimalChar;
    // Each connection gets a new id, so posted messages of an earlier one are dropped by Deliver.
    ++connectionId_;
    running_ = true;
    wrongInstrumentHandled_ = false;
    firstLineAfterResume_ = false;
}

bool Connection::OpenDataFiles(ConnectionMode mode, ConnectionResult rawHeaderFailure) {
    const std::string rawPath = state_.saveOrgFile ? state_.orgPath : std::string();
    // Cleared so the failure named at the end belongs to this connection.
    writer_.ClearFailure();
    if (!writer_.Open(state_.datPath, rawPath)) {
        Fail(ConnectionResult::FileOpenFailed);
        return false;
    }
    if (!writer_.WriteData(FileHeader(state_.instrument, mode))) {
        Fail(ConnectionResult::FileWriteFailed);
        return false;
    }
    // The caller picks the result for a failed raw header: Transfer passes FileWriteFailed, Log
    // FileOpenFailed.
    if (state_.saveOrgFile && !writer_.WriteRaw(RawCopyHeader(state_.instrument, mode))) {
        Fail(rawHeaderFailure);
        return false;
    }
    return true;
}

void Connection::ShowConnectionOpened() {
    events_.ResetDisplay();
    events_.ConfigureDisplay(Display(state_.graph.probe, state_.mode));
    events_.ShowMessage(ConnectionOpenMessage(state_.instrument, state_.instrumentName,
                                              state_.comPort, state_.mode));
}

DisplayConfiguration Connection::Display(int probe, ConnectionMode mode) const {
    return DisplayConfiguration{.instrument = state_.instrument,
                                .probe = probe,
                                .mode = mode,
                                .plotSpan = state_.graph.plotSpan,
                                .analyserRange = state_.graph.analyserRange,
                                .graphVar = state_.graph.graphVar};
}

// --- Commands during a connection --------------------------------------------

void Connection::StopConnection(ConnectionMode kind) {
    if (!running_) {
        return;
    }
    // A stopped Log counts as completed, a stopped Transfer as cut short; the end is posted, not
    // run here.
    state_.result = ConnectionResult::CancelledByUser;
    RequestEnd(kind == ConnectionMode::Log);
}

void Connection::RequestRecord() {
    if (state_.loggingOption == LoggingOption::ViewOnly) {
        return;
    }
    // ViewOnly has nothing to record, so it returns first.
    schedule_.Arm();
    EnableRecord(false);
}

void Connection::TogglePause() {
    state_.paused = !state_.paused;
    if (state_.paused) {
        events_.PauseChanged(true);
        // Clearing timerId makes OnTimer ignore a tick already queued; StartInactivityTimer also
        // starts nothing while a Log is paused.
        KillInactivityTimer();
        state_.timerId = 0;
        events_.SetStatus(LineKind::Ignored, "Paused..");
    } else {
        events_.PauseChanged(false);
        EnableRecord(state_.loggingOption != LoggingOption::CaptureAll);
        events_.SetStatus(LineKind::Ignored, "Resuming...");
    }
    if (state_.loggingOption != LoggingOption::ViewOnly) {
        EnableRecord(!state_.paused && state_.loggingOption != LoggingOption::CaptureAll);
    }
}

void Connection::InsertComment(const std::string& utf8Text) {
    // The connection may have ended while the comment was typed.
    if (utf8Text.empty() || !running_) {
        return;
    }
    // The file holds Windows-1252, so the typed UTF-8 comment is converted first; a failed write
    // ends the connection.
    if (!writer_.WriteData(CommentLine(Utf8ToWindows1252(utf8Text), clock_))) {
        Fail(ConnectionResult::FileWriteFailed);
    }
}

bool Connection::CloseProgram() {
    // Returns false when the user declines, and the program then stays open.
    if (state_.captureMode) {
        if (!questions_.Confirm(
                {.kind = Confirmation::Kind::StopCapture, .text = kStopCaptureQuestion})) {
            return false;
        }
        EndCapture(std::nullopt);
    } else if (Connected()) {
        if (!questions_.Confirm({.kind = Confirmation::Kind::CloseWhileConnected,
                                 .text = CloseQuestion(state_.mode, state_.loggingOption),
                                 .icon = MessageIcon::Question})) {
            return false;
        }
        // Connected() may hold while running_ does not; only a running connection has an end
        // sequence to run.
        if (running_) {
            EndSequence(true);
        }
    }
    link_.Close();
    KillInactivityTimer();
    return true;
}

void Connection::EndForShutdown() {
    if (state_.captureMode) {
        EndCapture(std::nullopt);
    } else if (running_) {
        // Asks nothing, unlike CloseProgram.
        state_.result = ConnectionResult::CancelledByUser;
        // As Stop's posted end: a Log ends completed, a Transfer cut short.
        EndSequence(state_.mode == ConnectionMode::Log);
    }
    link_.Close();
    KillInactivityTimer();
}

// --- Events --------------------------------------------------------------------

void Connection::OnDataArrived(std::string_view bytes) {
    // Bytes delivered after EndSequence or EndCapture closed the port are dropped.
    if (!link_.IsOpen()) {
        return;
    }
    state_.receiveBuffer.append(bytes);
    // Every chunk stops the inactivity timer, so a silent instrument is what trips it.
    KillInactivityTimer();
    if (state_.captureMode) {
        HandleCaptureChunk(bytes);
        // In capture mode the bytes go only to the capture file, so the buffer never grows.
        state_.receiveBuffer.clear();
        return;
    }
    Receive();
}

void Connection::OnPortLost() {
    if (state_.captureMode) {
        EndCapture(ResultMessage(ConnectionResult::ConnectionLost));
        return;
    }
    if (!running_) {
        return;
    }
    // A dump cannot be taken up again half way; a Log can.
    if (state_.mode == ConnectionMode::Log && state_.resumeLogging && !state_.waitingForDevice) {
        WaitForDevice();
        return;
    }
    Fail(ConnectionResult::ConnectionLost);
}

void Connection::OnReceiveOverrun() {
    if (state_.captureMode) {
        EndCapture(ResultMessage(ConnectionResult::ReceiveOverrun));
        return;
    }
    if (running_) {
        Fail(ConnectionResult::ReceiveOverrun);
    }
}

void Connection::WaitForDevice() {
    // The device comes back under its old name only once nobody holds it.
    link_.Close();
    KillInactivityTimer();
    state_.timerId = 0;
    // A line cut off by the loss is never completed.
    state_.receiveBuffer.clear();
    // Taken before the file writes so the status tells when the device went missing.
    const LocalDateTime lostAt = clock_.Now();
    if (state_.loggingOption != LoggingOption::ViewOnly) {
        // An open diagnostics block is closed before the lost-connection comment so the comment
        // does not sit inside it.
        if (state_.loggingOption == LoggingOption::CaptureAll &&
            state_.lastKind == LineKind::Diagnostics) {
            if (!WriteDataOrFail(kDiagnosticsEndLine)) {
                return;
            }
        }
        // The raw copy holds only what the instrument sent.
        if (!WriteDataOrFail(CommentLine(kConnectionLostComment, clock_))) {
            return;
        }
    }
    // The first line after a resume starts with no open block.
    state_.lastKind = LineKind::Ignored;
    // If the device cannot be watched, there is no way to resume, so the Log ends as lost.
    if (!link_.WatchDevice()) {
        Fail(ConnectionResult::ConnectionLost);
        return;
    }
    state_.waitingForDevice = true;
    const std::string waiting =
        link_.DeviceGiven()
            ? FormatText(kWaitingForNamedDevice, EscapeControls(link_.DevicePath()).c_str(),
                         lostAt.hour, lostAt.minute, lostAt.second)
            : FormatText(kWaitingForDevice, state_.comPort, lostAt.hour, lostAt.minute,
                         lostAt.second);
    events_.SetStatus(LineKind::Plain, waiting);
}

void Connection::OnDeviceChanged() {
    if (!state_.waitingForDevice || !running_) {
        return;
    }
    // Not back yet, or not usable yet (udev may still be setting it up): the
    // watch wakes us again.
    if (link_.Open().status != PortOpenResult::Status::Opened) {
        return;
    }
    StopWaiting();
    state_.receiveBuffer.clear();
    // Marks the next received line as the first one after the resume.
    firstLineAfterResume_ = true;
    if (state_.loggingOption != LoggingOption::ViewOnly &&
        !WriteDataOrFail(CommentLine(kConnectionResumedComment, clock_))) {
        return;
    }
    events_.SetStatus(LineKind::Plain, kConnectionResumedComment);
}

void Connection::StopWaiting() {
    // Safe to call when not waiting: StopWatching runs only once per wait.
    if (state_.waitingForDevice) {
        state_.waitingForDevice = false;
        link_.StopWatching();
    }
}

void Connection::OnTimer(int id) {
    // A tick from a cleared or different timer, or one after the end, is ignored.
    if (!running_ || state_.timerId == 0 || id != state_.timerId) {
        return;
    }
    Fail(ConnectionResult::RecordTimeout);
}

void Connection::Deliver(const PostedMessage& message) {
    if (message.connection != connectionId_) {
        return;
    }
    switch (message.kind) {
        case PostedMessage::Kind::ConnectionEnded:
            OnConnectionEnded(message.normalEnd);
            break;
        case PostedMessage::Kind::WrongInstrument:
            OnWrongInstrument(message.result);
            break;
    }
}

void Connection::OnConnectionEnded(bool completed) {
    // A second end notification of the same connection (reception, the timer
    // and Stop can each post one) finds it ended already.
    if (!running_) {
        return;
    }
    EndSequence(completed);
}

void Connection::OnWrongInstrument(ConnectionResult code) {
    // Chunks that arrive before the end is handled bring the same record
    // again; the user hears of it once.
    if (!running_ || wrongInstrumentHandled_) {
        // Once handled, repeated reports of the same connection are ignored until the next
        // BeginConnection resets the flag.
        return;
    }
    wrongInstrumentHandled_ = true;
    RequestEnd(false);
    // Only a missing porometer sets the result and alerts here; other codes just end the
    // connection.
    if (code != ConnectionResult::PorometerMissing) {
        return;
    }
    state_.result = ConnectionResult::PorometerMissing;
    events_.Alert(WrongInstrumentMessage(ResultMessage(ConnectionResult::PorometerMissing),
                                         state_.instrument));
}

void Connection::StartInactivityTimer() {
    if (state_.mode == ConnectionMode::Log && state_.paused) {
        return;
    }
    services_.StartTimer(kInactivityTimerId,
                         state_.mode == ConnectionMode::Transfer ? kTransferTimeout : kLogTimeout);
    // A single timer id is used; recording it lets OnTimer match ticks and KillInactivityTimer
    // stop it.
    state_.timerId = kInactivityTimerId;
}

void Connection::KillInactivityTimer() {
    // Leaves timerId as it is; callers that must make a late tick harmless also set it to 0.
    if (state_.timerId != 0) {
        services_.KillTimer(state_.timerId);
    }
}

// --- The end sequence ------------------------------------------------------------

void Connection::EndSequence(bool completed) {
    // Cleared first so any end message still queued finds the connection ended.
    running_ = false;
    StopWaiting();
    KillInactivityTimer();
    state_.timerId = 0;

    const std::string trailer = TrailerLine(state_.mode, completed, state_.recordCount);
    // A ViewOnly Log wrote no file, so its status counts records shown instead of the trailer.
    const bool viewOnly =
        state_.mode == ConnectionMode::Log && state_.loggingOption == LoggingOption::ViewOnly;
    events_.SetStatus(LineKind::Plain,
                      viewOnly ? ViewOnlyEndStatus(state_.recordsShown) : trailer.substr(1));
    std::string text;
    // The closing text is an end-of-diagnostics line if a CaptureAll log stopped inside such a
    // block, or the WID-7 data end line for a porometer Transfer whose last probe was not the
    // porometer probe, followed by the trailer.
    if (state_.loggingOption == LoggingOption::CaptureAll &&
        state_.lastKind == LineKind::Diagnostics) {
        text = kDiagnosticsEndLine;
    } else if (IsPorometer(state_.instrument) && state_.mode == ConnectionMode::Transfer &&
               context_.previousProbe != kPorometerProbe) {
        text = kWid7DataEndLine;
    }
    text += trailer;

    std::string writtenPaths;
    // Paths are gathered while the files are open, for the completion message.
    if (writer_.IsOpen(DataFileWriter::kDataFile)) {
        writtenPaths = writer_.Path(DataFileWriter::kDataFile);
    }
    if (writer_.IsOpen(DataFileWriter::kRawFile)) {
        writtenPaths +=
            (writtenPaths.empty() ? "" : "\r\n") + writer_.Path(DataFileWriter::kRawFile);
    }
    // Individual write results are ignored here; Close reports whether everything reached the
    // disk.
    static_cast<void>(writer_.WriteData(text));
    if (state_.saveOrgFile) {
        static_cast<void>(writer_.WriteRaw(text));
    }
    // Writes still pending reach the disk only now; a failure here must not
    // be reported as a success.
    const bool filesClosed = writer_.Close();
    if (!filesClosed) {
        state_.result = ConnectionResult::FileWriteFailed;
    }
    link_.Close();
    EnableControls(true);
    events_.PauseChanged(false);

    const DataFileWriter::Failure& failure = writer_.LastFailure();
    const std::string message = CompletionMessage(
        CompletionFacts{state_.mode, viewOnly, completed, filesClosed, state_.instrumentName,
                        state_.recordCount, state_.diagnosticsCount, state_.result, failure.path,
                        failure.errorNumber, viewOnly ? std::string() : writtenPaths});
    events_.ShowMessage(message);
    // A Log succeeds whenever it completed with its files closed, even when stopped by the user; a
    // Transfer also needs a Success result.
    const bool succeeded =
        completed && filesClosed &&
        (state_.mode == ConnectionMode::Log || state_.result == ConnectionResult::Success);
    lastEnd_ = ConnectionEnd{state_.mode, completed, state_.result, succeeded, message};
}

void Connection::RequestEnd(bool completed) {
    // Posted rather than run at once, so an end requested from inside reception or a timer takes
    // effect after the current event; duplicates are harmless.
    services_.Post(PostedMessage{.kind = PostedMessage::Kind::ConnectionEnded,
                                 .normalEnd = completed,
                                 .connection = connectionId_});
}

void Connection::Fail(ConnectionResult result) {
    // The result is set at once, so a later Fail before the end is handled replaces it.
    state_.result = result;
    RequestEnd(false);
}

// --- Controls --------------------------------------------------------------------

void Connection::EnableControls(bool idle) {
    ApplyControls(EnableTable(state_.instrument, idle, state_.mode, state_.loggingOption));
}

void Connection::ApplyControls(const ControlStates& states) {
    // Tracked only when the table sets the record button, so EnableRecord knows its current state.
    if (const std::optional<bool> record = states.Get(Control::RecordButton)) {
        recordEnabled_ = record;
    }
    events_.ControlsChanged(states);
}

void Connection::EnableRecord(bool on) {
    // Skips the notification when the button is already in the wanted state.
    if (recordEnabled_ == on) {
        return;
    }
    ControlStates states;
    states.Set(Control::RecordButton, on);
    ApplyControls(states);
}

// --- Raw capture -------------------------------------------------------------------

void Connection::CaptureData() {
    if (Connected()) {
        return;
    }
    if (!DevicePresent(kCapturePortOpenFailed) ||
        !questions_.Confirm({.kind = Confirmation::Kind::StartCapture,
                             .text = kCaptureQuestion,
                             .icon = MessageIcon::Question})) {
        return;
    }
    const std::optional<std::string> chosen = questions_.ChooseSaveFile(SaveFileRequest{
        "Save Capture file as...", "Capture Files (*.cap)", "*.cap", "cap", "", ""});
    if (!chosen || chosen->empty()) {
        return;
    }
    const std::string path = EnsureExtension(*chosen, "cap");
    // Open returns a message only on failure.
    if (const std::optional<std::string> failure = capture_.Open(path)) {
        events_.Alert(*failure);
        return;
    }
    // Controls are disabled before the port opens and re-enabled if the port fails, with the
    // capture file abandoned.
    EnableControls(false);
    const PortOpenResult status = link_.Open();
    if (status.status != PortOpenResult::Status::Opened) {
        events_.Alert(kCapturePortOpenFailed + PortFailureDetail(status, link_.DevicePath()));
        capture_.Abandon();
        EnableControls(true);
        return;
    }
    state_.receiveBuffer.clear();
    // Capture mode starts only once the port is open, so OnDataArrived routes no bytes to a
    // capture that never began.
    state_.captureMode = true;
    lastCaptureEnd_.reset();
    events_.CaptureStarted();
}

void Connection::StopCapture() {
    if (!state_.captureMode) {
        return;
    }
    if (!questions_.Confirm(
            {.kind = Confirmation::Kind::StopCapture, .text = kStopCaptureQuestion})) {
        return;
    }
    EndCapture(std::nullopt);
}

void Connection::HandleCaptureChunk(std::string_view bytes) {
    const std::optional<std::string> failure = capture_.Write(bytes);
    // Progress is reported even for a chunk whose write failed; the capture then ends with that
    // failure.
    events_.CaptureProgress(capture_.TotalBytes(), RawCapture::ChunkText(bytes));
    if (failure) {
        EndCapture(failure);
    }
}

void Connection::EndCapture(const std::optional<std::string>& failure) {
    // The port closes first so no further chunk arrives while the capture file is finished.
    link_.Close();
    state_.captureMode = false;
    const CaptureEnd end = capture_.Finish(failure);
    EnableControls(true);
    events_.CaptureEnded();
    // Only a failed capture raises an alert; both outcomes are kept in lastCaptureEnd_.
    if (!end.succeeded) {
        events_.Alert(end.message);
    }
    lastCaptureEnd_ = end;
}

}  // namespace harvold
