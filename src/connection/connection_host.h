#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "common/message_icon.h"
#include "connection/enable_table.h"
#include "instrument/connection_result.h"
#include "instrument/instrument_catalogue.h"
#include "instrument/line_kind.h"
#include "instrument/live_display.h"
#include "settings/preference_settings.h"

// Everything the connection engine needs from the world around it. The desktop
// window, the command-line tool and the tests each implement these two
// interfaces; the engine itself never touches a toolkit, a terminal or a
// thread.
//
// Texts handed to the host are single-byte Windows-1252, as in the files;
// the host converts them where they reach a widget or a terminal.
//
// Every call happens on the engine's thread, and each returns before the
// engine goes on: a dialog is modal, a timer or a posted message only arms
// something that the host delivers later, from its own event loop.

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

class ConnectionHost {
  public:
    virtual ~ConnectionHost() = default;

    // --- Messages and dialogs (modal) ---
    // A box with an OK button.
    virtual void ShowMessageBox(const std::string& text, MessageIcon icon) = 0;
    // A Yes/No box; true for Yes.
    virtual bool AskYesNo(const std::string& text, MessageIcon icon) = 0;
    // The chosen path as typed or picked, nullopt for Cancel.
    virtual std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) = 0;
    // The logging-option dialog; nullopt for its Cancel button.
    virtual std::optional<LoggingOption> ChooseLoggingOption() = 0;
    // The comment dialog's text as UTF-8 (at most 500 characters, line breaks
    // as typed); nullopt for Cancel.
    virtual std::optional<std::string> AskComment() = 0;
    // The Preferences dialog, which loads and saves the settings file itself;
    // the accepted settings on OK, nullopt otherwise.
    virtual std::optional<PreferenceSettings> EditPreferences(const std::string& iniPath) = 0;
    // The graph options dialog on `current`; the edited values when it ended
    // with OK and reported a change. May read and store WID-7 probe
    // variables through `settings`.
    virtual std::optional<GraphOptions> EditGraphOptions(PreferenceSettings& settings,
                                                         const GraphOptions& current) = 0;

    // --- The inactivity timer ---
    // (Re)starts the timer: Connection::OnTimer(id) once per period until killed.
    virtual void StartTimer(int id, std::chrono::milliseconds period) = 0;
    virtual void KillTimer(int id) = 0;

    // --- The engine's own queue ---
    // Queues the message; the host hands it to Connection::Deliver after the
    // current engine call has returned, never inside it.
    virtual void Post(const PostedMessage& message) = 0;

    // --- Controls of the main window ---
    virtual void ApplyControlStates(const ControlStates& states) = 0;
    // "&Pause" or "R&esume".
    virtual void SetPauseButtonText(const std::string& text) = 0;

    // --- The live display ---
    virtual void Configure(const DisplayConfiguration& configuration) = 0;
    // One record line (tab-separated).
    virtual void AddRecord(InstrumentType instrument, const std::string& line,
                           RecordMarks marks) = 0;
    // The text panel; show 1 displays `text`.
    virtual void ShowMessage(bool show, const std::string& text) = 0;
    // The status line: kind is the class of the line shown (Plain for a plain
    // text, Ignored for the counter).
    virtual void SetStatus(bool show, LineKind kind, const std::string& text) = 0;
    // Clears the chart.
    virtual void ResetDisplay() = 0;

    // --- The raw capture's dialog (not modal: the host keeps delivering data
    // while it is shown, and calls Connection::StopCapture when the user
    // closes it) ---
    virtual void ShowCaptureDialog() = 0;
    // totalBytes so far; chunkText the latest chunk with every NUL as '#'.
    virtual void UpdateCaptureDialog(long long totalBytes, const std::string& chunkText) = 0;
    virtual void CloseCaptureDialog() = 0;
};

// The serial port as the engine sees it. The host delivers received bytes with
// Connection::OnDataArrived, a vanished device with Connection::OnPortLost and
// the device watch's wake-ups with Connection::OnDeviceChanged, on the
// engine's thread.
class SerialLink {
  public:
    virtual ~SerialLink() = default;

    // 1 when the port is open and data flow; 0 when it was open already;
    // otherwise the errno of the failed open.
    virtual int Open() = 0;
    // Never blocks for long, also while data are being handed over.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Line speed of the instrument with 8 data bits, no parity, one stop bit.
    virtual void SetLineSpeed(InstrumentType instrument) = 0;
    // COM port number 1..9 of the settings.
    virtual void SetPortNumber(int comPort) = 0;
    // The device the next Open uses, for messages.
    virtual std::string DevicePath() const = 0;
    // Whether a device stands at that path now, without opening it: 0 when
    // one does, otherwise the errno an Open would most likely fail with.
    virtual int CheckDevice() = 0;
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
