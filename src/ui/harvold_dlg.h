#pragma once

#include <QDialog>
#include <QRect>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/clock.h"
#include "connection/connection.h"
#include "connection/connection_host.h"
#include "connection/serial_session.h"

class QAction;
class QFrame;
class QMenuBar;
class QPushButton;

namespace harvold {

class CCaptureDlg;
class CGraphWnd;
class CReviewFollowWnd;
class CReviewWnd;

// The main window: the live display, the menus and the row of seven buttons.
// It presents the connection engine and forwards the user's commands to it;
// every decision about connections, files and settings is the engine's.
class CHarvoldDlg : public QDialog, public ConnectionHost {
    Q_OBJECT

  public:
    // Control ids: the buttons and menu items are found by them.
    enum ControlId : int {
        kDisplayId = 1020,
        kPanelId = 1053,
        kTransferButton = 1007,
        kLogButton = 1019,
        kStopButton = 1008,
        kRecordButton = 1010,
        kPauseButton = 1046,
        kCommentButton = 1045,
        kHelpButton = 1009,
        kPreferencesItem = 32771,
        kExportItem = 32783,
        kExitItem = 32772,
        kTransferStartItem = 32775,
        kTransferStopItem = 32776,
        kLogStartItem = 32777,
        kLogStopItem = 32778,
        kGraphingItem = 32779,
        kResetGraphItem = 32780,
        kCaptureItem = 32782,
        kHelpItem = 32773,
        kContentsItem = 32781,
        kAboutItem = 32774,
        kOpenDataFileItem = 32784,
        kWholeRunItem = 32785,
        kCloseDataFileItem = 32786,
        kSaveChartItem = 32787,
        kShowWholeRunItem = 32788,
    };
    static constexpr int kButtonCount = 7;

    // Where the layout rule puts the display, the panel behind the buttons and
    // the seven buttons (in the order Transfer, Log, Stop, Record, Pause,
    // Comment, Help) in a client area of `client` below the menu bar. `button`
    // is the Transfer button's size, `panelBorder` the panel's two frame widths.
    struct Layout {
        QRect display;
        QRect panel;
        std::array<QRect, kButtonCount> buttons;
    };
    static Layout ComputeLayout(QSize client, QSize button, int panelBorder);
    // The smallest window that keeps the seven buttons apart and the display
    // at its minimum size (`display`), below a menu bar of `menuHeight`.
    static QSize MinimumSize(QSize button, int panelBorder, QSize display, int menuHeight);

    // iniPath: the settings file. clock: the time stamped into comments and
    // continuation names; null for the computer's clock.
    explicit CHarvoldDlg(std::string iniPath, const Clock* clock = nullptr,
                         QWidget* parent = nullptr);
    ~CHarvoldDlg() override;

    // When the settings file is missing (the first run), the program asks for
    // the instrument and then shows the Preferences: at once, or, when it was
    // started to show a data file, only once something needs them.
    enum class FirstRunQuestions { AskNow, AskBeforeFirstUse };

    // Loads and applies the settings, or asks the first run's questions.
    void Initialise(FirstRunQuestions questions = FirstRunQuestions::AskNow);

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
    CReviewWnd* Review() const { return review_; }
    // The review beside the live chart of a file opened during a connection.
    CReviewFollowWnd* FollowedReview() const { return follow_; }

    // Answers the save-file dialogs in the user's place while set (tests).
    using SaveFileChooser = std::function<std::optional<std::string>(const SaveFileRequest&)>;
    void SetSaveFileChooser(SaveFileChooser chooser) { saveFileChooser_ = std::move(chooser); }

    QPushButton* Button(int id) const;
    QAction* Action(int id) const;
    CGraphWnd* Display() const { return display_; }
    const Connection& Engine() const { return *engine_; }
    const std::string& IniPath() const { return iniPath_; }
    // Received bytes wait for this window's thread to take them (tests).
    bool SerialChunkPending() { return session_.ChunkPending(); }

    // Enter and Escape never end the main window; only Close and Exit do.
    void accept() override {}
    void reject() override {}

    // --- ConnectionHost ---
    void ShowMessageBox(const std::string& text, MessageIcon icon) override;
    bool AskYesNo(const std::string& text, MessageIcon icon) override;
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override;
    std::optional<LoggingOption> ChooseLoggingOption() override;
    std::optional<std::string> AskComment() override;
    std::optional<PreferenceSettings> EditPreferences(const std::string& iniPath) override;
    std::optional<GraphOptions> EditGraphOptions(PreferenceSettings& settings,
                                                 const GraphOptions& current) override;
    void StartTimer(int id, std::chrono::milliseconds period) override;
    void KillTimer(int id) override;
    void Post(const PostedMessage& message) override;
    void ApplyControlStates(const ControlStates& states) override;
    void SetPauseButtonText(const std::string& text) override;
    void Configure(const DisplayConfiguration& configuration) override;
    void AddRecord(InstrumentType instrument, const std::string& line, RecordMarks marks) override;
    void ShowMessage(bool show, const std::string& text) override;
    void SetStatus(bool show, LineKind kind, const std::string& text) override;
    void ResetDisplay() override;
    void ShowCaptureDialog() override;
    void UpdateCaptureDialog(long long totalBytes, const std::string& chunkText) override;
    void CloseCaptureDialog() override;

  signals:
    // A record reached the live display.
    void recordShown();
    // A data file opened for review was drawn.
    void reviewShown();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateMenus();
    void CreateButtons();
    void ApplyLayout();
    void UpdateTitle();
    void CloseProgram();
    void OnCaptureStopRequested();
    void CreateReviewItems();
    void ChooseDataFileToOpen();
    void UpdateReview();
    void AskFirstRunQuestions();
    // Asks the first run's questions if they were put off; true when it did.
    bool AskPutOffQuestions();

    std::string iniPath_;
    std::unique_ptr<SystemClock> ownClock_;
    const Clock& clock_;

    QMenuBar* menuBar_ = nullptr;
    CGraphWnd* display_ = nullptr;
    CReviewWnd* review_ = nullptr;
    CReviewFollowWnd* follow_ = nullptr;
    QFrame* panel_ = nullptr;
    std::array<QPushButton*, kButtonCount> buttons_{};
    CCaptureDlg* captureDlg_ = nullptr;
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

    SerialSession session_;
    std::unique_ptr<Connection> engine_;
};

}  // namespace harvold
