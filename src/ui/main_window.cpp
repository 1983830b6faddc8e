/*
 * The program's main window: it turns static tables into named QActions, the menus and the tool
 * bar, and it serves as the connection engine's events, questions and services host. The user's
 * commands call the engine, and the engine calls back here to show records, messages, status,
 * enable states and dialogs. Bytes from the serial reader thread reach the engine only through a
 * queued pump on this window's thread. A few flags shared between methods (put-off first-run
 * questions, shutdown, an agreed close, a confirmed capture stop, a preset logging option) change
 * how later calls answer. Construction must run in the order shown, and Initialise follows it.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSizePolicy>
#include <QSocketNotifier>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "common/ini_file.h"
#include "common/paths.h"
#include "common/version.h"
#include "connection/connection_texts.h"
#include "connection/window_texts.h"
#include "export/export_dialog_model.h"
#include "ui/about_dialog.h"
#include "ui/capture_dialog.h"
#include "ui/chart_view.h"
#include "ui/comment_dialog.h"
#include "ui/export_dlg.h"
#include "ui/graph_options_dialog.h"
#include "ui/help_viewer.h"
#include "ui/instrument_select_dialog.h"
#include "ui/logging_option_dialog.h"
#include "ui/message_box.h"
#include "ui/preferences_dialog.h"
#include "ui/review_follow.h"
#include "ui/review_wnd.h"
#include "ui/window_state.h"

namespace harvold {
namespace {

// Every command of the window. `text` is its menu text; `barText`, when set,
// puts it on the tool bar with that text and mnemonic. Help has no mnemonic
// there: Alt+H belongs to the Help menu, and every other letter of "Help" is
// taken (Alt+E by "R&esume").
struct CommandRow {
    // The QAction's object name; Command finds the action by it, and the tool bar's button gets
    // the same name.
    const char* name;
    const char* text;
    const char* barText;
    const char* shortcut;
    const char* toolTip;
    // A plain function pointer, so the captureless lambdas in the command table convert to it.
    void (*run)(MainWindow&);
};

// The tool bar's order; the menus pick their items by name.
constexpr const char* kBarCommands[] = {"transfer", "log",     "stop", "record",
                                        "pause",    "comment", "help"};

// A menu row: a non-null `menu` opens a new menu, and each later row joins the last menu opened.
struct MenuRow {
    const char* menu;     // set on the first item of each menu
    const char* command;  // null for a separator
};

// The first row must name a menu, because CreateMenus adds each row to the most recently opened
// menu.
constexpr MenuRow kMenus[] = {
    {"&File", "openDataFile"}, {nullptr, "wholeRun"},     {nullptr, "closeDataFile"},
    {nullptr, "saveChart"},    {nullptr, "showWholeRun"}, {nullptr, nullptr},
    {nullptr, "preferences"},  {nullptr, nullptr},        {nullptr, "export"},
    {nullptr, nullptr},        {nullptr, "exit"},         {"&Transfer", "transfer"},
    {nullptr, "transferStop"}, {"&Logging", "log"},       {nullptr, "logStop"},
    {nullptr, nullptr},        {nullptr, "record"},       {nullptr, "pause"},
    {nullptr, "comment"},      {nullptr, nullptr},        {nullptr, "graphing"},
    {nullptr, "resetGraph"},   {"Tools", "capture"},      {"&Help", "help"},
    {nullptr, "contents"},     {nullptr, nullptr},        {nullptr, "about"},
};

// The one place the enable table reaches the commands. A command two controls
// of the table stand for (its button and its menu item) is enabled when both are.
struct ControlCommand {
    Control control;
    const char* command;
};

// "transfer" and "log" each appear twice, once for the button and once for the menu item, so
// ControlsChanged ANDs their two states into one action.
constexpr ControlCommand kControlCommands[] = {
    {Control::TransferButton, "transfer"},
    {Control::TransferStartMenu, "transfer"},
    {Control::LogButton, "log"},
    {Control::LogStartMenu, "log"},
    {Control::StopButton, "stop"},
    {Control::TransferStopMenu, "transferStop"},
    {Control::LogStopMenu, "logStop"},
    {Control::RecordButton, "record"},
    {Control::PauseButton, "pause"},
    {Control::CommentButton, "comment"},
    {Control::PreferencesMenu, "preferences"},
    {Control::CaptureMenu, "capture"},
};
// The table length must equal the number of Controls, so adding a Control without adding a row
// stops the build.
static_assert(std::size(kControlCommands) == kControlCount);

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return QMessageBox::NoIcon;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
    }
    // Reached only for a value outside the four enumerators.
    return QMessageBox::NoIcon;
}

// The pause command's menu text: the button's without its mnemonic, which
// would clash with the Logging menu's own.
QString MenuTextOf(const QString& barText) {
    // Every '&' is removed: for example "R&esume" becomes "Resume".
    QString text = barText;
    return text.remove(u'&');
}

}  // namespace

// The members are initialised in their declaration order, not this list's. iniPath_ and clock_ are
// therefore set before session_ and engine_ use them. ownClock_ exists only when no clock is
// given, and clock_ refers to whichever clock applies.
MainWindow::MainWindow(std::string iniPath, const Clock* clock, QWidget* parent)
    : QMainWindow(parent),
      iniPath_(std::move(iniPath)),
      ownClock_(clock == nullptr ? std::make_unique<SystemClock>() : nullptr),
      clock_(clock == nullptr ? *ownClock_ : *clock),
      // Runs on the serial reader thread: only queues the pump on this
      // window's thread, which takes the chunk while the reader waits.
      session_(
          [this] {
              // The serial reader thread must not touch the window or the engine, so it only
              // queues the pump here.
              QMetaObject::invokeMethod(
                  this, [this] { session_.Pump(); }, Qt::QueuedConnection);
          },
          iniPath_),
      engine_(
          std::make_unique<Connection>(*this, *this, *this, session_.Link(), clock_, iniPath_)) {
    // The engine needs session_.Link() while it is being built, so the session is handed the
    // engine only once both exist.
    session_.Attach(*engine_);
    // review_ is still null at this point, so UpdateTitle takes the engine's title.
    UpdateTitle();

    // The chart fills the window; a data file under review lies over it.
    auto* central = new QWidget(this);
    auto* layout = new QGridLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    // The chart is the window's child through `central`, which frees it.
    display_ = new ChartView(central);
    display_->setObjectName(QStringLiteral("display"));
    display_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(display_, 0, 0);
    setCentralWidget(central);
    // This must follow setCentralWidget, because CreateReview parents the review to
    // centralWidget().
    CreateReview();
    // The review goes in the same grid cell as the chart, so it lies over the chart.
    layout->addWidget(review_, 0, 0);

    // The actions must exist before the menus and the tool bar look them up by name.
    CreateCommands();
    CreateMenus();
    CreateToolBar();
    // UpdateReview enables actions by name, so it runs only after CreateCommands.
    UpdateReview();

    // A Log waiting for its lost device tries it again whenever the watch wakes.
    if (session_.WatchDescriptor() >= 0) {
        auto* deviceWatch =
            new QSocketNotifier(session_.WatchDescriptor(), QSocketNotifier::Read, this);
        connect(deviceWatch, &QSocketNotifier::activated, this,
                [this] { session_.PumpDeviceWatch(); });
    }

    // The timer repeats. Each timeout passes the engine the id from the last StartTimer.
    inactivityTimer_.setSingleShot(false);
    connect(&inactivityTimer_, &QTimer::timeout, this,
            [this] { engine_->OnTimer(inactivityTimerId_); });

    // Small enough for a laptop beside other windows, never so small that a
    // command leaves the tool bar or the chart loses its axis labels.
    setMinimumSize(minimumSizeHint().expandedTo(
        QSize(toolBar_->sizeHint().width(), minimumSizeHint().height())));
    // Where the window cannot be maximized (no window manager), it starts at
    // two thirds of the screen.
    resize((screen()->availableSize() * 2 / 3).expandedTo(minimumSize()));
}

MainWindow::~MainWindow() {
    // The reader thread must have ended before anything it hands over to goes.
    session_.Close();
}

void MainWindow::CreateCommands() {
    // The table is static and built once. Each row becomes a QAction on every window that is
    // constructed.
    static const CommandRow kCommands[] = {
        {"transfer", "&Start", "Tr&ansfer", "Ctrl+T",
         "Download the records stored in the instrument into a data file (when no connection "
         "runs)",
         [](MainWindow& w) {
             // Any put-off first-run questions are asked first, but the Transfer starts whatever
             // they returned.
             w.AskPutOffQuestions();
             w.engine_->StartTransfer();
         }},
        {"transferStop", "Sto&p", nullptr, "Ctrl+Shift+T", "End the running Transfer",
         [](MainWindow& w) { w.engine_->StopConnection(ConnectionMode::Transfer); }},
        {"log", "&Start", "Lo&g", "Ctrl+L",
         "Show the instrument's live readings and log them to a data file (when no connection "
         "runs)",
         [](MainWindow& w) {
             w.AskPutOffQuestions();
             w.engine_->StartLog();
         }},
        {"logStop", "Sto&p", nullptr, "Ctrl+Shift+L", "End the running Log",
         [](MainWindow& w) { w.engine_->StopConnection(ConnectionMode::Log); }},
        {"stop", "Stop", "&Stop", nullptr, "End the running Transfer or Log",
         [](MainWindow& w) { w.engine_->StopConnection(w.engine_->State().mode); }},
        {"record", "Record", "&Record", nullptr,
         "Keep the next record in the data file (during a Manual or Auto Log, once a record "
         "has arrived)",
         [](MainWindow& w) { w.engine_->RequestRecord(); }},
        {"pause", "Pause", "&Pause", nullptr,
         "Stop or resume keeping records; the readings are still shown (during a Log)",
         [](MainWindow& w) { w.engine_->TogglePause(); }},
        {"comment", "Comment...", "C&omment", nullptr,
         "Write a time-stamped comment into the data file (during a Log)",
         [](MainWindow& w) { w.InsertComment(); }},
        {"help", "&Help", "Help", "F1", "Help on this window (F1)",
         [](MainWindow& w) { HelpViewer::ShowTopic(HelpTopic::MainWindow, &w); }},
        {"contents", "&Contents", nullptr, nullptr, nullptr,
         [](MainWindow& w) { HelpViewer::ShowContents(&w); }},
        {"about", "&About", nullptr, nullptr, nullptr,
         [](MainWindow& w) { AboutDialog(kVersionMajor, kVersionMinor, 0, &w).exec(); }},
        {"preferences", "&Preferences", nullptr, "Ctrl+,", nullptr,
         [](MainWindow& w) {
             // When the put-off questions were asked, they already showed the Preferences, so the
             // dialog is not shown a second time.
             if (!w.AskPutOffQuestions()) {
                 w.EditPreferences();
                 w.UpdateTitle();
             }
         }},
        {"export", "&Export", nullptr, "Ctrl+E", nullptr,
         [](MainWindow& w) {
             ExportDialog::OpenExportDialog(w.engine_->State().instrument, w.iniPath_, &w,
                                            w.review_->Path());
         }},
        {"exit", "E&xit", nullptr, "Ctrl+Q", nullptr, [](MainWindow& w) { w.CloseProgram(); }},
        {"graphing", "&Graphing", nullptr, "Ctrl+G", nullptr,
         [](MainWindow& w) {
             w.AskPutOffQuestions();
             w.EditGraphOptions();
         }},
        {"resetGraph", "&Reset Graph", nullptr, "Ctrl+R", nullptr,
         [](MainWindow& w) { w.display_->Reset(); }},
        {"capture", "Capture Data [No Checking]", nullptr, nullptr, nullptr,
         [](MainWindow& w) {
             w.AskPutOffQuestions();
             w.engine_->CaptureData();
         }},
        {"openDataFile", "&Open Data File...", nullptr, "Ctrl+O", nullptr,
         [](MainWindow& w) { w.ChooseDataFileToOpen(); }},
        {"wholeRun", "Open &Whole Run", nullptr, nullptr, nullptr,
         [](MainWindow& w) { w.OpenWholeRun(); }},
        {"closeDataFile", "&Close Data File", nullptr, nullptr, nullptr,
         [](MainWindow& w) { w.CloseDataFile(); }},
        {"saveChart", "Save C&hart...", nullptr, "Ctrl+Shift+S", nullptr,
         [](MainWindow& w) { w.review_->ChooseChartFile(); }},
        {"showWholeRun", "Show Whole R&un", nullptr, nullptr, nullptr,
         [](MainWindow& w) {
             // The follow window opens the current Log's data file from the start of its chain.
             // UpdateReview enables this command only while connected with a data path.
             w.follow_->Open(ReviewChainStart(w.engine_->State().datPath), true, w.iniPath_);
         }},
    };
    // Each action is a child of the window and is also added to it. Its shortcut therefore works
    // even for a command that only the tool bar shows, such as "stop".
    for (const CommandRow& row : kCommands) {
        auto* action = new QAction(QString::fromLatin1(row.text), this);
        action->setObjectName(QString::fromLatin1(row.name));
        if (row.barText != nullptr) {
            // With ToolButtonTextOnly, the icon text is the text on the tool bar's button.
            action->setIconText(QString::fromLatin1(row.barText));
        }
        if (row.shortcut != nullptr) {
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        }
        if (row.toolTip != nullptr) {
            action->setToolTip(QString::fromLatin1(row.toolTip));
        }
        const auto run = row.run;
        // The window is the connection's context, so the lambda dies with the window.
        connect(action, &QAction::triggered, this, [this, run] { run(*this); });
        addAction(action);
    }
}

// The search covers direct children only, because the tool bar's buttons carry the same names but
// belong to the tool bar. An unknown name gives null.
QAction* MainWindow::Command(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void MainWindow::CreateMenus() {
    QMenu* menu = nullptr;
    for (const MenuRow& row : kMenus) {
        if (row.menu != nullptr) {
            menu = menuBar()->addMenu(QString::fromLatin1(row.menu));
        }
        if (row.command == nullptr) {
            // A null command adds a separator to the current menu.
            menu->addSeparator();
        } else {
            menu->addAction(Command(row.command));
        }
    }
}

void MainWindow::CreateToolBar() {
    toolBar_ = addToolBar(QStringLiteral("Commands"));
    toolBar_->setObjectName(QStringLiteral("commands"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Nothing in the window hides it.
    toolBar_->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    for (const char* name : kBarCommands) {
        QAction* action = Command(name);
        // An expanding empty widget placed before Help pushes Help to the right end of the tool
        // bar.
        if (std::string_view(name) == "help") {
            // Help stands apart, at the far end.
            auto* gap = new QWidget(toolBar_);
            gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            toolBar_->addWidget(gap);
        }
        toolBar_->addAction(action);
        QWidget* button = toolBar_->widgetForAction(action);
        // Every tool bar command exists, so widgetForAction finds a button here for each one.
        button->setObjectName(QString::fromLatin1(name));
    }
}

// There are three paths: an existing settings file is loaded and applied; a first run that is put
// off gets defaults with nothing written; otherwise the first-run questions are asked now.
void MainWindow::Initialise(FirstRunQuestions questions) {
    PreferenceSettings settings;
    if (FileExists(iniPath_, false)) {
        // Asked before the load, which may replace a file it cannot use.
        const std::string warning = IniFile::Load(iniPath_).LoadWarning();
        settings.LoadPreferences(iniPath_);
        engine_->ApplySettings(settings);
        UpdateTitle();
        if (!warning.empty()) {
            // The warning is shown only after the settings are applied and the title is updated.
            ShowMessageBox(warning, MessageIcon::Warning);
        }
        return;
    }
    if (questions == FirstRunQuestions::AskBeforeFirstUse) {
        // Someone opening a data file wants to see it, not a settings form; the
        // defaults serve the review, and nothing is written yet.
        settings.ApplyDefaultGraphVariables();
        settings.iniPath = iniPath_;
        engine_->ApplySettings(settings);
        // The next command that needs the settings asks the questions through AskPutOffQuestions.
        firstRunPutOff_ = true;
        UpdateTitle();
        return;
    }
    AskFirstRunQuestions();
}

// The dialog's result is not checked, so its selection is used whether it was accepted or closed.
// After that the Preferences are shown, and EditPreferences refuses them while connected.
void MainWindow::AskFirstRunQuestions() {
    // The first run: the settings file is made for the instrument picked here,
    // whichever way the question was left.
    PreferenceSettings settings;
    InstrumentSelectDialog select(kDefaultInstrument, this);
    select.exec();
    settings.instrument = select.selection();
    settings.LoadPreferences(iniPath_);
    engine_->ApplySettings(settings);
    EditPreferences();
    UpdateTitle();
}

bool MainWindow::AskPutOffQuestions() {
    if (!firstRunPutOff_) {
        return false;
    }
    // The flag is cleared before asking, so a command triggered while the questions are open does
    // not ask them again.
    firstRunPutOff_ = false;
    AskFirstRunQuestions();
    return true;
}

void MainWindow::UpdateTitle() {
    // While a review is open, its file and the number of files in its series name the window, in
    // place of the connection's title.
    if (review_ != nullptr && review_->IsOpen()) {
        setWindowTitle(QString::fromStdString(
            ReviewWindowTitle(review_->Path(), review_->Series()->Files().size())));
        return;
    }
    setWindowTitle(
        QString::fromStdString(WindowTitle(engine_->State(), engine_->ConnectionRunning())));
}

// The preset option and the replacement chooser last only while StartLog runs. Any question the
// engine asks within that call gets them, and both are undone when it returns.
void MainWindow::StartLogWith(LoggingOption option, const std::string& dataFile) {
    presetLoggingOption_ = option;
    AskPutOffQuestions();
    SaveFileChooser chooser = saveFileChooser_;
    if (!dataFile.empty()) {
        // A request for "dat" gets `dataFile` as given. Any other extension gets `dataFile` passed
        // through ReplaceExtension with "dat" and "org".
        saveFileChooser_ = [dataFile](const SaveFileRequest& request) {
            return std::optional<std::string>(request.defaultExtension == "dat"
                                                  ? dataFile
                                                  : ReplaceExtension(dataFile, "dat", "org"));
        };
    }
    engine_->StartLog();
    saveFileChooser_ = std::move(chooser);
    presetLoggingOption_.reset();
}

void MainWindow::EndForShutdown() {
    // While this flag is set, the engine's messages during its shutdown go to the standard error
    // instead of message boxes.
    shuttingDown_ = true;
    // The timer stops first, so no engine tick arrives during the shutdown.
    inactivityTimer_.stop();
    engine_->EndForShutdown();
    SavePlacement();
    // The reader thread ends before the process does.
    session_.Close();
    // A logout the user then cancels leaves the program running as before.
    shuttingDown_ = false;
}

// Exit sets closeAgreed_ after the engine agrees, so the close event does not ask a second time.
void MainWindow::closeEvent(QCloseEvent* event) {
    // Exit has asked already; the window's close button and the desktop ask here.
    if (!closeAgreed_ && !AgreeToClose()) {
        event->ignore();
        return;
    }
    // The flag is reset so that a later close asks again.
    closeAgreed_ = false;
    SavePlacement();
    event->accept();
    emit closed();
}

bool MainWindow::AgreeToClose() {
    if (!engine_->CloseProgram()) {
        return false;
    }
    // The timer stops only once the engine has agreed, so a refused close leaves it running.
    inactivityTimer_.stop();
    return true;
}

void MainWindow::CloseProgram() {
    if (AgreeToClose()) {
        closeAgreed_ = true;
        close();
    }
}

// The list holds the primary screen's usable area first and then the other screens', and
// PlaceOnScreens fits the saved geometry to them.
void MainWindow::ShowAtSavedPlace() {
    const std::optional<WindowPlacement> saved = LoadWindowPlacement(placementPath_);
    if (!saved) {
        showMaximized();
        return;
    }
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens << primary->availableGeometry();
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) {
            screens << screen->availableGeometry();
        }
    }
    setGeometry(PlaceOnScreens(saved->geometry, screens));
    if (saved->maximized) {
        showMaximized();
    } else {
        show();
    }
}

void MainWindow::SavePlacement() {
    if (placementPath_.empty()) {
        return;
    }
    WindowPlacement placement;
    placement.maximized = isMaximized();
    // A maximized window keeps its normal geometry, so the next run can restore both the size and
    // the maximized state.
    placement.geometry = placement.maximized ? normalGeometry() : geometry();
    const std::string problem = SaveWindowPlacement(placementPath_, placement);
    if (!problem.empty()) {
        // Only the place of the window is lost: no reason to hold the user up.
        std::fprintf(stderr, "harvold: the window's size and place were not kept: %s\n",
                     problem.c_str());
    }
}

// --- The window's own dialogs --------------------------------------------------------

void MainWindow::InsertComment() {
    // The comment dialog opens only while a connection runs.
    if (!engine_->ConnectionRunning()) {
        return;
    }
    CommentDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        engine_->InsertComment(dialog.text());
    }
}

void MainWindow::EditPreferences() {
    // The Preferences are not opened while the engine is connected; the user gets a message
    // instead.
    if (engine_->Connected()) {
        ShowMessageBox(kPreferencesWhileConnected, MessageIcon::None);
        return;
    }
    PreferenceSettings settings;
    settings.iniPath = iniPath_;
    PreferencesDialog dialog(settings, this);
    if (dialog.exec() == QDialog::Accepted) {
        engine_->ApplySettings(dialog.settings());
    }
}

void MainWindow::EditGraphOptions() {
    PreferenceSettings settings;
    // The loader calls the Graph Options dialog with the loaded and current options. `dirty` tells
    // whether the result is to be applied.
    settings.LoadPreferences(iniPath_,
                             [this](PreferenceSettings& loaded, const GraphOptions& current) {
                                 return GraphOptionsDialog::Run(loaded, current, this);
                             });
    if (settings.dirty) {
        engine_->ApplyGraphSettings(settings);
    }
}

// --- The engine's host ------------------------------------------------------------------

void MainWindow::Alert(const std::string& text) {
    ShowMessageBox(text, MessageIcon::None);
}

void MainWindow::ShowMessageBox(const std::string& text, MessageIcon icon) {
    // During a shutdown nobody answers a dialog, so the text goes to the standard error instead.
    if (shuttingDown_) {
        std::fprintf(stderr, "harvold: %s\n", qPrintable(WidgetText(text)));
        return;
    }
    harvold::ShowMessage(this, text, BoxIcon(icon));
}

bool MainWindow::Confirm(const Confirmation& question) {
    // The answer given in the capture dialog is used once and then cleared, so the next Stop
    // Capture question is asked as usual.
    if (question.kind == Confirmation::Kind::StopCapture && stopCaptureConfirmed_) {
        stopCaptureConfirmed_ = false;
        return true;
    }
    // The engine asks before it ends a connection or a capture: an Enter meant
    // for something else must not end an overnight log.
    return harvold::AskYesNo(this, question.text, BoxIcon(question.icon), QMessageBox::No);
}

std::optional<std::string> MainWindow::ChooseSaveFile(const SaveFileRequest& request) {
    // A chooser that has been set answers in place of the dialog, for example during StartLogWith
    // or in tests.
    if (saveFileChooser_) {
        return saveFileChooser_(request);
    }
    QFileDialog dialog(this, QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString filter = QString::fromStdString(request.filterName);
    const QString pattern = QString::fromStdString(request.filterPattern);
    // For example, "Data files" with "*.dat" becomes "Data files (*.dat)". A name that already
    // contains its pattern is kept as it is.
    if (!filter.contains(pattern)) {
        filter += QStringLiteral(" (%1)").arg(pattern);
    }
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.initialDirectory.empty()) {
        dialog.setDirectory(QString::fromStdString(request.initialDirectory));
    }
    if (!request.initialName.empty()) {
        dialog.selectFile(QString::fromStdString(request.initialName));
    }
    // A cancelled dialog, or one with no file chosen, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst().toStdString();
}

std::optional<LoggingOption> MainWindow::ChooseLoggingOption() {
    // StartLogWith's option stands in for the dialog.
    if (presetLoggingOption_) {
        return presetLoggingOption_;
    }
    LoggingOptionDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.option();
}

// There is only one timer. For example, after StartTimer(1) and then StartTimer(2), KillTimer(1)
// does nothing and timeouts carry id 2.
void MainWindow::StartTimer(int id, std::chrono::milliseconds period) {
    inactivityTimerId_ = id;
    inactivityTimer_.start(period);
}

void MainWindow::KillTimer(int id) {
    if (id == inactivityTimerId_) {
        inactivityTimer_.stop();
    }
}

void MainWindow::Post(const PostedMessage& message) {
    // The message is copied into the lambda and delivered to the engine later on this thread, not
    // within Post.
    QMetaObject::invokeMethod(
        this, [this, message] { engine_->Deliver(message); }, Qt::QueuedConnection);
}

// Controls that `states` leaves unset keep their action's state. Otherwise a command is enabled
// only when all of its rows are: for example, TransferButton true with TransferStartMenu false
// disables "transfer".
void MainWindow::ControlsChanged(const ControlStates& states) {
    std::map<QAction*, bool> wanted;
    for (const ControlCommand& row : kControlCommands) {
        if (const std::optional<bool> enabled = states.Get(row.control)) {
            // emplace keeps an existing entry, so the next line ANDs the second row's state into
            // the first.
            const auto entry = wanted.emplace(Command(row.command), *enabled).first;
            entry->second = entry->second && *enabled;
        }
    }
    for (const auto& [action, enabled] : wanted) {
        action->setEnabled(enabled);
    }
    UpdateTitle();
    UpdateReview();
}

void MainWindow::PauseChanged(bool paused) {
    QAction* pause = Command("pause");
    pause->setIconText(WidgetText(paused ? kResumeText : kPauseText));
    // The menu item shows the same text without its mnemonic.
    pause->setText(MenuTextOf(pause->iconText()));
}

void MainWindow::ConfigureDisplay(const DisplayConfiguration& configuration) {
    display_->Configure(configuration);
    // New graph options reach the review too.
    review_->ReloadSettings(iniPath_);
}

void MainWindow::AddRecord(InstrumentType instrument, const std::string& line, RecordMarks marks) {
    display_->AddRecord(instrument, line, marks);
    emit recordShown();
}

void MainWindow::ShowMessage(const std::string& text) {
    // The message shows on the chart, and the title is updated since the connection's state may
    // have changed.
    display_->ShowMessage(true, text);
    // Shown as a connection opens and ends, when the title changes.
    UpdateTitle();
}

void MainWindow::SetStatus(LineKind kind, const std::string& text) {
    ShowStatus(true, kind, text);
}

void MainWindow::ClearStatus() {
    ShowStatus(false, LineKind::Ignored, "");
}

void MainWindow::ShowStatus(bool show, LineKind kind, const std::string& text) {
    display_->SetStatus(show, kind, text);
    // The waiting overlay and the title change only when the engine's waiting state flips, not on
    // every status line.
    const bool waiting = engine_->State().waitingForDevice;
    if (waiting != waitingShown_) {
        waitingShown_ = waiting;
        // No record comes while the instrument is away: the chart says so
        // over its last picture, and the title too.
        display_->ShowMessage(waiting, waiting ? text : std::string());
        UpdateTitle();
    }
}

void MainWindow::ResetDisplay() {
    display_->Reset();
}

void MainWindow::CaptureStarted() {
    // The dialog is made once, as the window's child, and is cleared and reused for each capture.
    if (captureDlg_ == nullptr) {
        captureDlg_ = new CaptureDialog(this);
        connect(captureDlg_, &CaptureDialog::stopRequested, this,
                &MainWindow::OnCaptureStopRequested);
    }
    captureDlg_->Clear();
    captureDlg_->show();
    UpdateTitle();
}

void MainWindow::CaptureProgress(long long totalBytes, const std::string& chunkText) {
    // Progress before any capture has started is ignored.
    if (captureDlg_ != nullptr) {
        captureDlg_->Update(totalBytes, chunkText);
    }
}

void MainWindow::CaptureEnded() {
    if (captureDlg_ != nullptr) {
        captureDlg_->Finish();
    }
    UpdateTitle();
}

void MainWindow::OnCaptureStopRequested() {
    // The flag is set around StopCapture, so the engine's Confirm inside that call gets yes. It is
    // cleared afterwards in case the engine did not ask.
    stopCaptureConfirmed_ = true;
    engine_->StopCapture();
    stopCaptureConfirmed_ = false;
}

// --- Review of a data file ---------------------------------------------------------

void MainWindow::CreateReview() {
    // The review sits in the central widget over the chart, while the follow window is its own
    // window, a child of this one.
    review_ = new ReviewWindow(clock_, centralWidget());
    follow_ = new ReviewFollowWindow(clock_, this);
    review_->setObjectName(QStringLiteral("review"));
    connect(review_, &ReviewWindow::drawn, this, &MainWindow::reviewShown);
    // Drops are accepted here, and dragEnterEvent and dropEvent filter them down to one .dat file.
    setAcceptDrops(true);
}

void MainWindow::OpenWholeRun() {
    if (!review_->IsOpen()) {
        return;
    }
    // WholeRunStart gives nothing when the series has no start to open; then nothing happens.
    if (const std::optional<std::string> start = WholeRunStart(*review_->Series())) {
        OpenDataFile(*start, true);
    }
}

void MainWindow::ChooseDataFileToOpen() {
    // When a file is already under review, the dialog starts at that file.
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Data File"),
        review_->IsOpen() ? QString::fromStdString(review_->Path()) : QString(),
        QString::fromLatin1(kOpenDataFileFilter));
    if (!chosen.isEmpty()) {
        OpenDataFile(chosen.toStdString());
    }
}

bool MainWindow::OpenDataFile(const std::string& path, bool wholeRun) {
    // While connected, the live chart must stay in place, so the file opens in the follow window
    // instead.
    if (engine_->Connected()) {
        return follow_->Open(path, wholeRun, iniPath_);
    }
    const bool opened = review_->Open(path, wholeRun, iniPath_);
    UpdateReview();
    return opened;
}

void MainWindow::CloseDataFile() {
    review_->Close();
    UpdateReview();
}

// A running connection needs the live display: it closes the review, and a
// file opened meanwhile is followed in a window of its own beside it.
void MainWindow::UpdateReview() {
    // An open review is closed as soon as a connection runs. The file commands are then enabled
    // from the state that results.
    const bool connected = engine_->Connected();
    if (connected && review_->IsOpen()) {
        review_->Close();
    }
    const bool open = review_->IsOpen();
    Command("showWholeRun")->setEnabled(connected && !engine_->State().datPath.empty());
    Command("wholeRun")->setEnabled(open && WholeRunStart(*review_->Series()).has_value());
    Command("closeDataFile")->setEnabled(open);
    Command("saveChart")->setEnabled(open);
    UpdateTitle();
}

namespace {

// The one local data file being dragged; empty for anything else.
QString DraggedDataFile(const QMimeData* data) {
    // The data must be exactly one URL, a local file whose name ends in ".dat" in any case. For
    // example, "RUN.DAT" passes, while two files or a ".txt" file give an empty result.
    if (data == nullptr || data->urls().size() != 1 || !data->urls().constFirst().isLocalFile()) {
        return QString();
    }
    const QString path = data->urls().constFirst().toLocalFile();
    return path.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive) ? path : QString();
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted here gives no drop at all.
    if (!DraggedDataFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DraggedDataFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Not inside the drop: the open may show a progress dialog and messages.
    QTimer::singleShot(0, this, [this, path] { OpenDataFile(path.toStdString()); });
}

}  // namespace harvold
