#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/message_icon.h"
#include "connection/enable_table.h"
#include "instrument/connection_result.h"
#include "instrument/instrument_catalogue.h"
#include "instrument/line_kind.h"
#include "instrument/live_display.h"
#include "serial/serial_port.h"

// What the connection engine reports, asks and needs from the world around
// it, as four small faces: ConnectionEvents (what happened), ConnectionQuestions
// (what someone must decide), EngineServices (its timer and its own queue) and
// SerialLink (the port). The desktop window, the command-line tool and the
// tests implement them; the engine itself never touches a toolkit, a terminal
// or a thread.
//
// Texts handed to the host are single-byte Windows-1252, as in the files;
// the host converts them where they reach a widget or a terminal.
//
// Every call happens on the engine's thread, and each returns before the
// engine goes on: a question is answered at once (a dialog is modal), a timer
// or a posted message only arms something that the host delivers later, from
// its own event loop.

namespace harvold {

// A save-file dialog. Every such dialog asks before replacing an existing
// file, hides the read-only box and accepts only an existing directory.
struct SaveFileRequest {
    std::string title;             // "Save dat file as..."
    std::string filterName;        // "Data Files (*.dat)"
    std::string filterPattern;     // "*.dat"
    std::string defaultExtension;  // "dat", without the dot
    std::string initialDirectory;  // empty: the dialog's own choice
    std::string initialName;

    bool operator==(const SaveFileRequest&) const = default;
};

// A message the engine posts to itself through the host's queue.
struct PostedMessage {
    enum class Kind { ConnectionEnded, WrongInstrument };
    Kind kind = Kind::ConnectionEnded;
    // ConnectionEnded: true for a normal end.
    bool normalEnd = false;
    // WrongInstrument: why the record did not fit.
    ConnectionResult result = ConnectionResult::Success;
    // The connection the message belongs to; the engine drops messages of a
    // connection that has ended already.
    unsigned connection = 0;

    bool operator==(const PostedMessage&) const = default;
};

// A yes/no question; the text is the one the user is shown.
struct Confirmation {
    enum class Kind {
        StartCapture,         // before a raw capture starts
        StopCapture,          // before a running capture ends
        CloseWhileConnected,  // before the program ends a running connection
    };
    Kind kind = Kind::StartCapture;
    std::string text;
    MessageIcon icon = MessageIcon::None;

    bool operator==(const Confirmation&) const = default;
};

// What the engine tells: every event has an empty default, so a host takes
// only those it shows (the command-line tool has no chart and no controls).
class ConnectionEvents {
  public:
    virtual ~ConnectionEvents() = default;

    // A message the user must see before going on (the window's message box).
    virtual void Alert(const std::string& /*text*/) {}
    // The text panel over the chart: instructions, a connection opened or ended.
    virtual void ShowMessage(const std::string& /*text*/) {}
    // The status line: kind is the class of the line shown (Plain for a plain
    // text, Ignored for the counter).
    virtual void SetStatus(LineKind /*kind*/, const std::string& /*text*/) {}
    // The status line is empty again.
    virtual void ClearStatus() {}

    // --- The live display ---
    virtual void ConfigureDisplay(const DisplayConfiguration& /*configuration*/) {}
    // Clears the chart.
    virtual void ResetDisplay() {}
    // One record line (tab-separated).
    virtual void AddRecord(InstrumentType /*instrument*/, const std::string& /*line*/,
                           RecordMarks /*marks*/) {}

    // --- The commands' states ---
    // The controls named in `states` are now enabled or disabled as given.
    virtual void ControlsChanged(const ControlStates& /*states*/) {}
    // A Log's records are being kept (false) or not (true).
    virtual void PauseChanged(bool /*paused*/) {}

    // --- The raw capture (the host keeps delivering data meanwhile, and calls
    // Connection::StopCapture when the user wants it to end) ---
    virtual void CaptureStarted() {}
    // totalBytes so far; chunkText the latest chunk with every NUL as '#'.
    virtual void CaptureProgress(long long /*totalBytes*/, const std::string& /*chunkText*/) {}
    virtual void CaptureEnded() {}
};

// What the engine needs decided before it goes on; every question must be
// answered.
class ConnectionQuestions {
  public:
    virtual ~ConnectionQuestions() = default;

    // True for Yes.
    virtual bool Confirm(const Confirmation& question) = 0;
    // The chosen path as typed or picked, nullopt for Cancel.
    virtual std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) = 0;
    // How a Log keeps its records; nullopt for Cancel.
    virtual std::optional<LoggingOption> ChooseLoggingOption() = 0;
};

// The engine's timer and its own queue.
class EngineServices {
  public:
    virtual ~EngineServices() = default;

    // (Re)starts the timer: Connection::OnTimer(id) once per period until killed.
    virtual void StartTimer(int id, std::chrono::milliseconds period) = 0;
    virtual void KillTimer(int id) = 0;
    // Queues the message; the host hands it to Connection::Deliver after the
    // current engine call has returned, never inside it.
    virtual void Post(const PostedMessage& message) = 0;
};

// The serial port as the engine sees it. The host delivers received bytes with
// Connection::OnDataArrived, a vanished device with Connection::OnPortLost and
// the device watch's wake-ups with Connection::OnDeviceChanged, on the
// engine's thread.
class SerialLink {
  public:
    virtual ~SerialLink() = default;

    // Opened when the port is open and data flow; AlreadyOpen when it was;
    // Failed with the errno of the failed open.
    virtual PortOpenResult Open() = 0;
    // Never blocks for long, also while data are being handed over.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Line speed of the instrument with 8 data bits, no parity, one stop bit.
    virtual void SetLineSpeed(InstrumentType instrument) = 0;
    // COM port number 1..9 of the settings.
    virtual void SetPortNumber(int comPort) = 0;
    // The device the next Open uses, for messages.
    virtual std::string DevicePath() const = 0;
    // Whether a device stands at that path now, without opening it: nullopt
    // when one does, otherwise the errno an Open would most likely fail with.
    virtual std::optional<int> CheckDevice() = 0;
    // True when the device was given as a path rather than a COM number, so
    // messages name the device and no number.
    virtual bool DeviceGiven() const { return false; }
    // After a lost device, while the port is closed: watch for the device to
    // come back. From then until StopWatching the host calls
    // Connection::OnDeviceChanged when the device's folder changes, and at
    // least once a second. False when no watch could be set up.
    virtual bool WatchDevice() = 0;
    virtual void StopWatching() = 0;
};

}  // namespace harvold
