#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "connection/connection_host.h"
#include "connection/data_capture.h"
#include "connection/log_schedule.h"
#include "connection/reception.h"
#include "datafile/data_file_writer.h"
#include "instrument/connection_result.h"
#include "instrument/instrument_catalogue.h"
#include "instrument/record_formats.h"
#include "settings/graph_settings.h"
#include "settings/preference_settings.h"

// The connection engine: one Transfer or Log at a time from its start command
// to its end sequence, the reception of every received chunk, and the raw
// capture. It owns the connection and reception state and the data files;
// it tells what happened through ConnectionEvents, asks what must be decided
// through ConnectionQuestions, and reaches its timer and message queue through
// EngineServices and the serial port through SerialLink. Editing the settings
// is the host's business: the engine is handed the result.
//
// All methods run on one thread, the host's. Nothing here blocks or sleeps.

namespace harvold {

// The state of the current or last connection, for hosts and tests to read.
struct ConnectionState {
    InstrumentType instrument = kDefaultInstrument;
    std::string instrumentName;
    int comPort = 1;
    bool saveOrgFile = false;
    char decimalChar = '.';
    int interval = 0;
    int frequency = 0;
    bool recordingBlocks = false;
    int recordsPerBlock = 0;
    // A Log whose device is lost waits for it to come back and goes on.
    bool resumeLogging = false;
    GraphSettings graph;

    ConnectionMode mode = ConnectionMode::Transfer;
    LoggingOption loggingOption = LoggingOption::ViewOnly;
    bool paused = false;
    int recordCount = 0;
    // Of recordCount: the diagnostics lines a Capture All log kept.
    int diagnosticsCount = 0;
    int recordsShown = 0;  // by a View Only log, which keeps none
    ConnectionResult result = ConnectionResult::Success;
    std::string datPath;
    std::string orgPath;
    std::string receiveBuffer;
    int timerId = 0;
    bool captureMode = false;
    // The Log lost its device and waits for it with the port closed.
    bool waitingForDevice = false;

    // Reception bookkeeping.
    LineKind lastKind = LineKind::Ignored;
};

// How the last connection ended, for a host that reports it (the command-line
// tool's exit status).
struct ConnectionEnd {
    ConnectionMode mode = ConnectionMode::Transfer;
    bool completed = false;  // the end notification's flag
    ConnectionResult result = ConnectionResult::Success;
    // Ended as asked for (end marker, or a log stopped), files written whole,
    // and a Transfer without a damaged record.
    bool succeeded = false;
    std::string message;  // the completion message
};

class Connection {
  public:
    static constexpr int kInactivityTimerId = 1001;
    static constexpr std::chrono::milliseconds kTransferTimeout{5000};
    static constexpr std::chrono::milliseconds kLogTimeout{300000};
    // Records (and diagnostics lines) a capture-all file holds before the log
    // continues in a new one.
    static constexpr int kRecordsPerFile = 18000;

    // iniPath: the settings file, read again when a WID-7 changes its probe;
    // empty for none.
    Connection(ConnectionEvents& events, ConnectionQuestions& questions, EngineServices& services,
               SerialLink& link, const Clock& clock, std::string iniPath);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // --- Settings ---
    void ApplySettings(const PreferenceSettings& settings);
    // Edited graph options (plot span, range, probe, trace): the live display
    // follows them.
    void ApplyGraphSettings(const PreferenceSettings& settings);
    void ApplyInstrument(int probe);
    // Asks for the data file (and the raw copy); false when one was cancelled.
    bool ChooseDataFiles(bool withOrg);

    // --- Commands ---
    void StartTransfer();
    void StartLog();
    // kind: the direction named by the command (the Stop button passes mode()).
    void StopConnection(ConnectionMode kind);
    void RequestRecord();
    void TogglePause();
    // utf8Text: the comment as typed (line breaks included); written with the
    // time into the data file of a running connection, nothing when empty.
    void InsertComment(const std::string& utf8Text);
    // Window close / Exit. False when the user chose to keep the connection
    // (the program stays); true when the program may end.
    bool CloseProgram();
    // A signal, the end of the desktop session or the loss of the display:
    // ends a running connection as Stop does and a capture as its Stop does,
    // without asking anything, so the files are whole when the program ends.
    void EndForShutdown();
    // Tools > Capture Data, and the capture dialog's close (which asks first).
    void CaptureData();
    void StopCapture();

    // --- Events delivered by the host ---
    void OnDataArrived(std::string_view bytes);
    // The serial device disappeared; every byte read before has been delivered.
    void OnPortLost();
    // Received data waited too long to be handled and the port stopped reading:
    // the connection ends (a Log does not wait for the device), with every byte
    // read before delivered.
    void OnReceiveOverrun();
    // The device watch woke up while a Log waits for its device: try it.
    void OnDeviceChanged();
    void OnTimer(int id);
    void Deliver(const PostedMessage& message);
    void OnConnectionEnded(bool completed);
    void OnWrongInstrument(ConnectionResult code);

    void EnableControls(bool idle);

    // --- Observers ---
    // The serial port is open (a connection or a capture runs), or a Log
    // waits for its device to come back.
    bool Connected() const { return link_.IsOpen() || state_.waitingForDevice; }
    // A Transfer or Log is running and has not ended yet.
    bool ConnectionRunning() const { return running_; }
    bool Capturing() const { return state_.captureMode; }
    const ConnectionState& State() const { return state_; }
    // The auto-logging schedule of the running Log.
    const LogSchedule& Schedule() const { return schedule_; }
    int PreviousProbe() const { return context_.previousProbe; }
    const std::optional<ConnectionEnd>& LastEnd() const { return lastEnd_; }
    const std::optional<CaptureEnd>& LastCaptureEnd() const { return lastCaptureEnd_; }

  private:
    // Connection control.
    bool OpenPort(const char* failureFormat);
    // Before any file is asked for: false (and said why) when no device is
    // there to open.
    bool DevicePresent(const char* failureFormat);
    void ReportPortFailure(const char* failureFormat, const PortOpenResult& status);
    void BeginConnection(ConnectionMode mode);
    bool OpenDataFiles(ConnectionMode mode, ConnectionResult rawHeaderFailure);
    void ShowConnectionOpened();
    void StartInactivityTimer();
    void KillInactivityTimer();
    void EndSequence(bool completed);
    DisplayConfiguration Display(int probe, ConnectionMode mode) const;
    GraphSettings GraphOf(const PreferenceSettings& settings) const;
    void RequestEnd(bool completed);
    void Fail(ConnectionResult result);
    void ApplyControls(const ControlStates& states);
    void EnableRecord(bool on);
    void WaitForDevice();
    void StopWaiting();

    // Reception.
    void Receive();
    void ReceiveTransfer(const TransferFraming& framing);
    void ReceiveLog(const LogFraming& framing);
    bool HandleLogLine(const LogFraming& framing, const std::string& line);
    void StoreLogLine(LineKind kind, const std::string& text, const std::string& raw);
    void StoreRecord(const std::string& text, const std::string& raw);
    void WriteCaptureAll(bool isRecord, const std::string& text, const std::string& raw);
    void ContinueFiles();
    void ReconfigureForProbe(int probe);
    bool WriteDataOrFail(const std::string& text);
    std::string Counter() const;

    // Raw capture.
    void HandleCaptureChunk(std::string_view bytes);
    void EndCapture(const std::optional<std::string>& failure);

    ConnectionEvents& events_;
    ConnectionQuestions& questions_;
    EngineServices& services_;
    SerialLink& link_;
    const Clock& clock_;
    std::string iniPath_;

    ConnectionState state_;
    RecordContext context_;
    DataFileWriter writer_;
    LogSchedule schedule_;
    DataCapture capture_;
    std::optional<bool> recordEnabled_;
    unsigned connectionId_ = 0;
    bool running_ = false;
    bool wrongInstrumentHandled_ = false;
    bool firstLineAfterResume_ = false;
    std::optional<ConnectionEnd> lastEnd_;
    std::optional<CaptureEnd> lastCaptureEnd_;
};

}  // namespace harvold
