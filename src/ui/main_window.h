#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/clock.h"
#include "connection/connection.h"
#include "connection/connection_host.h"
#include "connection/serial_session.h"

class QAction;
class QToolBar;

namespace harvold {

class CaptureDialog;
class ChartView;
class ReviewFollowWindow;
class ReviewWindow;

// The main window: the menus, the tool bar of commands and the live chart.
// It presents the connection engine and forwards the user's commands to it;
// every decision about connections and files is the engine's. Editing the
// Preferences and the Graph Options is the window's own: the engine is handed
// the settings they end with.
//
// Each command is one QAction, named after it ("transfer", "log", "stop",
// "record", "pause", "comment", "help", "transferStop", "logStop",
// "preferences", "export", "exit", "graphing", "resetGraph", "capture",
// "contents", "about", "openDataFile", "wholeRun", "closeDataFile",
// "saveChart", "showWholeRun"); the tool bar's button for a command carries the
// same name.
class MainWindow : public QMainWindow,
                   public ConnectionEvents,
                   public ConnectionQuestions,
                   public EngineServices {
    Q_OBJECT

  public:
    // iniPath: the settings file. clock: the time stamped into comments and
    // continuation names; null for the computer's clock.
    explicit MainWindow(std::string iniPath, const Clock* clock = nullptr,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // When the settings file is missing (the first run), the program asks for
    // the instrument and then shows the Preferences: at once, or, when it was
    // started to show a data file, only once something needs them.
    enum class FirstRunQuestions { AskNow, AskBeforeFirstUse };

    // Loads and applies the settings, or asks the first run's questions.
    void Initialise(FirstRunQuestions questions = FirstRunQuestions::AskNow);

    // The file that keeps the window's size and place between runs; empty (the
    // default) for none. ShowAtSavedPlace shows the window where it was last
    // closed (brought back onto a screen), or maximized when nothing was kept.
    void SetPlacementFile(std::string path) { placementPath_ = std::move(path); }
    void ShowAtSavedPlace();

    // Starts a Log with `option` without asking for it (the demo's automatic
    // start); `dataFile`, when given, is the data file, asked for nowhere.
    void StartLogWith(LoggingOption option, const std::string& dataFile = {});

    // A signal, the end of the session or the loss of the display: ends a
    // running connection or capture as Stop does, without asking anything;
    // what would have been a message box goes to the standard error.
    void EndForShutdown();

    // Shows a finished data file (with `wholeRun`, every file of its run) in
    // place of the live display; refused while a connection runs. False
    // when it is not shown (the reason has been told).
    bool OpenDataFile(const std::string& path, bool wholeRun = false);
    void CloseDataFile();
    ReviewWindow* Review() const { return review_; }
    // The review beside the live chart of a file opened during a connection.
    ReviewFollowWindow* FollowedReview() const { return follow_; }

    // Answers the save-file dialogs in the user's place while set (tests).
    using SaveFileChooser = std::function<std::optional<std::string>(const SaveFileRequest&)>;
    void SetSaveFileChooser(SaveFileChooser chooser) { saveFileChooser_ = std::move(chooser); }

    ChartView* Display() const { return display_; }
    const Connection& Engine() const { return *engine_; }
    const std::string& IniPath() const { return iniPath_; }
    // Received bytes wait for this window's thread to take them (tests).
    bool SerialChunkPending() { return session_.ChunkPending(); }

    // --- ConnectionEvents ---
    void Alert(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void SetStatus(LineKind kind, const std::string& text) override;
    void ClearStatus() override;
    void ConfigureDisplay(const DisplayConfiguration& configuration) override;
    void ResetDisplay() override;
    void AddRecord(InstrumentType instrument, const std::string& line, RecordMarks marks) override;
    void ControlsChanged(const ControlStates& states) override;
    void PauseChanged(bool paused) override;
    void CaptureStarted() override;
    void CaptureProgress(long long totalBytes, const std::string& chunkText) override;
    void CaptureEnded() override;

    // --- ConnectionQuestions ---
    bool Confirm(const Confirmation& question) override;
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override;
    std::optional<LoggingOption> ChooseLoggingOption() override;

    // --- EngineServices ---
    void StartTimer(int id, std::chrono::milliseconds period) override;
    void KillTimer(int id) override;
    void Post(const PostedMessage& message) override;

  signals:
    // A record reached the live display.
    void recordShown();
    // A data file opened for review was drawn.
    void reviewShown();
    // The window was closed by Close or Exit (not refused).
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateCommands();
    void CreateMenus();
    void CreateToolBar();
    QAction* Command(const char* name) const;
    void UpdateTitle();
    void CloseProgram();
    // Asks the engine (which may ask the user) whether the program may close.
    bool AgreeToClose();
    void SavePlacement();
    void OnCaptureStopRequested();
    void ShowMessageBox(const std::string& text, MessageIcon icon);
    void ShowStatus(bool show, LineKind kind, const std::string& text);
    // The comment, Preferences and Graph Options dialogs; the engine is handed
    // what they were left with.
    void InsertComment();
    void EditPreferences();
    void EditGraphOptions();
    void CreateReview();
    void ChooseDataFileToOpen();
    void OpenWholeRun();
    void UpdateReview();
    void AskFirstRunQuestions();
    // Asks the first run's questions if they were put off; true when it did.
    bool AskPutOffQuestions();

    std::string iniPath_;
    std::string placementPath_;
    std::unique_ptr<SystemClock> ownClock_;
    const Clock& clock_;

    QToolBar* toolBar_ = nullptr;
    ChartView* display_ = nullptr;
    ReviewWindow* review_ = nullptr;
    ReviewFollowWindow* follow_ = nullptr;
    CaptureDialog* captureDlg_ = nullptr;
    QTimer inactivityTimer_;
    int inactivityTimerId_ = 0;

    SaveFileChooser saveFileChooser_;
    // The option StartLogWith hands the engine in place of the dialog's answer.
    std::optional<LoggingOption> presetLoggingOption_;
    // The capture dialog asked "Stop Capture?" already; the engine's own
    // question takes that answer.
    bool stopCaptureConfirmed_ = false;
    // Started on a data file with no settings file: nothing has been asked,
    // and the file is not written until the questions are answered.
    bool firstRunPutOff_ = false;
    // Ending for a signal or the session's end: nobody answers message boxes.
    bool shuttingDown_ = false;
    // The chart and title show that a Log waits for its lost device.
    bool waitingShown_ = false;
    // The engine agreed to close: the next close event is let through.
    bool closeAgreed_ = false;

    SerialSession session_;
    std::unique_ptr<Connection> engine_;
};

}  // namespace harvold
