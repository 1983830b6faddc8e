/*
 * Builds the program's main window and serves as the Qt host of the Connection engine. Menu items
 * and buttons call the engine, which calls back through the ConnectionHost methods to show
 * messages, ask questions, choose files, run dialogs, start its timer, post messages to itself,
 * enable controls and feed the chart. A session owns the serial link and its reader thread; its
 * callback queues Pump onto this window's thread, so engine work runs only here. The layout is
 * computed by hand from dialog units taken from the font: the chart, with the review view over the
 * same area, sits above a sunken panel of seven buttons. Any running connection closes the review,
 * and the first-run questions may be put off until the first action that needs settings.
 */
#include "ui/harvold_dlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/ini_file.h"
#include "common/paths.h"
#include "common/version.h"
#include "connection/window_texts.h"
#include "export/export_dialog_model.h"
#include "ui/about_dlg.h"
#include "ui/capture_dlg.h"
#include "ui/comment_dlg.h"
#include "ui/export_dlg.h"
#include "ui/graph_options_dlg.h"
#include "ui/graph_wnd.h"
#include "ui/help_viewer.h"
#include "ui/instrument_select_dlg.h"
#include "ui/logging_option_dlg.h"
#include "ui/message_box.h"
#include "ui/preferences_dlg.h"
#include "ui/review_follow.h"
#include "ui/review_wnd.h"

namespace harvold {
namespace {

// Sizes of the window template, in dialog units: a quarter of the average
// character width across, an eighth of the character height down.
constexpr int kWindowWidthUnits = 459;
constexpr int kWindowHeightUnits = 298;
constexpr int kButtonWidthUnits = 39;
constexpr int kButtonHeightUnits = 16;

// kButtons' order must match Layout::buttons, since buttons_[i] takes the i-th computed rectangle.
// The first entry also sets every button's size.
struct ButtonRow {
    int id;
    const char* text;
    const char* name;
    const char* toolTip;
};

// In the layout's order. Help has no mnemonic: Alt+H belongs to the Help menu,
// and every other letter of "Help" is taken (Alt+E by "R&esume").
constexpr std::array<ButtonRow, CHarvoldDlg::kButtonCount> kButtons = {{
    {CHarvoldDlg::kTransferButton, "Tr&ansfer", "transfer",
     "Download the records stored in the instrument into a data file (when no connection runs)"},
    {CHarvoldDlg::kLogButton, "Lo&g", "log",
     "Show the instrument's live readings and log them to a data file (when no connection "
     "runs)"},
    {CHarvoldDlg::kStopButton, "&Stop", "stop", "End the running Transfer or Log"},
    {CHarvoldDlg::kRecordButton, "&Record", "record",
     "Keep the next record in the data file (during a Manual or Auto Log, once a record has "
     "arrived)"},
    {CHarvoldDlg::kPauseButton, "&Pause", "pause",
     "Stop or resume keeping records; the readings are still shown (during a Log)"},
    {CHarvoldDlg::kCommentButton, "C&omment", "comment",
     "Write a time-stamped comment into the data file (during a Log)"},
    {CHarvoldDlg::kHelpButton, "Help", "help", "Help on this window (F1)"},
}};

// A row with a menu starts a new top-level menu, and later rows join it until the next one. The
// first row must name a menu, because CreateMenus adds to the current one without checking.
struct MenuRow {
    const char* menu;  // set on the first item of each menu
    const char* text;  // null for a separator
    int id;
    const char* shortcut;  // null for none
};

// The same texts appear under two menus, so the id stored as each action's data is what tells them
// apart, both in the triggered handler and in Action().
constexpr MenuRow kMenus[] = {
    {"&File", "&Preferences", CHarvoldDlg::kPreferencesItem, "Ctrl+,"},
    {nullptr, nullptr, 0, nullptr},
    {nullptr, "&Export", CHarvoldDlg::kExportItem, "Ctrl+E"},
    {nullptr, nullptr, 0, nullptr},
    {nullptr, "E&xit", CHarvoldDlg::kExitItem, "Ctrl+Q"},
    {"&Transfer", "&Start", CHarvoldDlg::kTransferStartItem, "Ctrl+T"},
    {nullptr, "Sto&p", CHarvoldDlg::kTransferStopItem, "Ctrl+Shift+T"},
    {"&Logging", "&Start", CHarvoldDlg::kLogStartItem, "Ctrl+L"},
    {nullptr, "Sto&p", CHarvoldDlg::kLogStopItem, "Ctrl+Shift+L"},
    {nullptr, nullptr, 0, nullptr},
    {nullptr, "&Graphing", CHarvoldDlg::kGraphingItem, "Ctrl+G"},
    {nullptr, "&Reset Graph", CHarvoldDlg::kResetGraphItem, "Ctrl+R"},
    {"Tools", "Capture Data [No Checking]", CHarvoldDlg::kCaptureItem, nullptr},
    {"&Help", "&Help", CHarvoldDlg::kHelpItem, "F1"},
    {nullptr, "&Contents", CHarvoldDlg::kContentsItem, nullptr},
    {nullptr, nullptr, 0, nullptr},
    {nullptr, "&About", CHarvoldDlg::kAboutItem, nullptr},
};

struct ControlRow {
    Control control;
    int id;
};

// ApplyControlStates walks this table to enable either a button or a menu action for each engine
// control. The static_assert holds it to exactly one row per control.
constexpr ControlRow kControls[] = {
    {Control::TransferButton, CHarvoldDlg::kTransferButton},
    {Control::LogButton, CHarvoldDlg::kLogButton},
    {Control::StopButton, CHarvoldDlg::kStopButton},
    {Control::RecordButton, CHarvoldDlg::kRecordButton},
    {Control::PauseButton, CHarvoldDlg::kPauseButton},
    {Control::CommentButton, CHarvoldDlg::kCommentButton},
    {Control::PreferencesMenu, CHarvoldDlg::kPreferencesItem},
    {Control::TransferStartMenu, CHarvoldDlg::kTransferStartItem},
    {Control::TransferStopMenu, CHarvoldDlg::kTransferStopItem},
    {Control::LogStartMenu, CHarvoldDlg::kLogStartItem},
    {Control::LogStopMenu, CHarvoldDlg::kLogStopItem},
    {Control::CaptureMenu, CHarvoldDlg::kCaptureItem},
};
static_assert(std::size(kControls) == kControlCount);

// Name of the property that holds each widget's id; Button() searches by it.
const char* const kIdProperty = "controlId";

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
    // Reached only by a value outside the listed enumerators.
    return QMessageBox::NoIcon;
}

// The base units of dialog units for the window's font.
QSize DialogUnitBase(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width of the 52 letters is rounded to the nearest pixel by halving the 26-letter
    // average: letters totalling 364 pixels give 364/26 = 14, and (14+1)/2 = 7.
    const int average = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    return {average, metrics.height()};
}

}  // namespace

CHarvoldDlg::Layout CHarvoldDlg::ComputeLayout(QSize client, QSize button, int panelBorder) {
    const int cx = client.width();
    const int cy = client.height();
    const int w = button.width();
    const int h = button.height();
    const int b = panelBorder;
    // The panel starts h+15 above the bottom, rounded down to an even row; cy = 400 and h = 23
    // give top = 362, a 362-row display and a 38-row panel. With b = 2 and w = 75 the x positions
    // are 6, 91, 176, 261, 346, 431, and cx-77 for Help, so the first six buttons stand 10 pixels
    // apart.
    int top = cy - h - 15;
    if (top % 2 != 0) {
        top -= 1;
    }
    Layout layout;
    // A client shorter than the panel gives the display zero height instead of a negative one.
    layout.display = QRect(0, 0, cx, std::max(top, 0));
    layout.panel = QRect(0, top, cx, cy - top);
    const int y = top + b / 2 + 5;
    const int log = b / 2 + w + 15;
    const int record = log + 2 * w + 20;
    const std::array<int, kButtonCount> x = {
        b / 2 + 5, log, log + w + 10, record, record + w + 10, record + 2 * w + 20, cx - b - w,
    };
    for (size_t i = 0; i < layout.buttons.size(); ++i) {
        layout.buttons[i] = QRect(x[i], y, w, h);
    }
    return layout;
}

QSize CHarvoldDlg::MinimumSize(QSize button, int panelBorder, QSize display, int menuHeight) {
    const int w = button.width();
    const int b = panelBorder;
    // Comment ends at b/2 + 6w + 55; Help, right-aligned at cx - b - w, keeps
    // the same 10-pixel gap the other buttons keep.
    const int buttonsWidth = 7 * w + 65 + b + b / 2;
    // One more row than the display needs: the layout rounds its height down to even.
    const int height = menuHeight + display.height() + button.height() + 15 + 1;
    return {std::max(buttonsWidth, display.width()), height};
}

CHarvoldDlg::CHarvoldDlg(std::string iniPath, const Clock* clock, QWidget* parent)
    : QDialog(parent),
      iniPath_(std::move(iniPath)),
      ownClock_(clock == nullptr ? std::make_unique<SystemClock>() : nullptr),
      clock_(clock == nullptr ? *ownClock_ : *clock),
      // Runs on the serial reader thread: only queues the pump on this
      // window's thread, which takes the chunk while the reader waits.
      session_(
          [this] {
              // The queued call makes Pump run on this window's thread, whatever thread raised the
              // callback.
              QMetaObject::invokeMethod(
                  this, [this] { session_.Pump(); }, Qt::QueuedConnection);
          },
          iniPath_),
      engine_(std::make_unique<Connection>(*this, session_.Link(), clock_, iniPath_)) {
    // The engine is built from the session's link, and Attach then gives the session the engine to
    // pass chunks to.
    session_.Attach(*engine_);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    UpdateTitle();

    CreateMenus();
    display_ = new CGraphWnd(this);
    display_->setObjectName(QStringLiteral("display"));
    display_->setProperty(kIdProperty, kDisplayId);
    // Created before the buttons, so that they lie above it.
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("buttonPanel"));
    panel_->setProperty(kIdProperty, kPanelId);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    CreateButtons();
    CreateReviewItems();

    // A Log waiting for its lost device tries it again whenever the watch wakes.
    if (session_.WatchDescriptor() >= 0) {
        auto* deviceWatch =
            new QSocketNotifier(session_.WatchDescriptor(), QSocketNotifier::Read, this);
        connect(deviceWatch, &QSocketNotifier::activated, this,
                [this] { session_.PumpDeviceWatch(); });
    }

    // The timer repeats, and each timeout reports the id last given to StartTimer, so the engine
    // has one timer at a time.
    inactivityTimer_.setSingleShot(false);
    connect(&inactivityTimer_, &QTimer::timeout, this,
            [this] { engine_->OnTimer(inactivityTimerId_); });

    const QSize base = DialogUnitBase(font());
    // 459×298 units; a 7×16 base gives 803×596 pixels.
    resize(kWindowWidthUnits * base.width() / 4, kWindowHeightUnits * base.height() / 8);
}

CHarvoldDlg::~CHarvoldDlg() {
    // The reader thread must have ended before anything it hands over to goes.
    session_.Close();
}

void CHarvoldDlg::CreateMenus() {
    menuBar_ = new QMenuBar(this);
    QMenu* menu = nullptr;
    for (const MenuRow& row : kMenus) {
        if (row.menu != nullptr) {
            menu = menuBar_->addMenu(QString::fromLatin1(row.menu));
        }
        if (row.text == nullptr) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(row.text));
        action->setData(row.id);
        if (row.shortcut != nullptr) {
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        }
        const int id = row.id;
        connect(action, &QAction::triggered, this, [this, id] {
            switch (id) {
                case kPreferencesItem:
                    // AskPutOffQuestions returns true when it has just run the first-run
                    // questions, which already open the preferences editor, so the editor does not
                    // open twice.
                    if (!AskPutOffQuestions()) {
                        engine_->EditPreferences();
                        UpdateTitle();
                    }
                    break;
                case kExportItem:
                    CExportDlg::OpenExportDialog(engine_->State().instrument, iniPath_, this,
                                                 review_->Path());
                    break;
                case kExitItem:
                    CloseProgram();
                    break;
                case kTransferStartItem:
                    // The put-off questions come first, but the transfer starts whatever they
                    // return. The Log, Graphing and Capture items below do the same.
                    AskPutOffQuestions();
                    engine_->StartTransfer();
                    break;
                case kTransferStopItem:
                    engine_->StopConnection(ConnectionMode::Transfer);
                    break;
                case kLogStartItem:
                    AskPutOffQuestions();
                    engine_->StartLog();
                    break;
                case kLogStopItem:
                    engine_->StopConnection(ConnectionMode::Log);
                    break;
                case kGraphingItem:
                    AskPutOffQuestions();
                    engine_->EditGraphOptions();
                    break;
                case kResetGraphItem:
                    display_->Reset();
                    break;
                case kCaptureItem:
                    AskPutOffQuestions();
                    engine_->CaptureData();
                    break;
                case kHelpItem:
                    CHelpViewer::ShowTopic(CHelpViewer::kMainWindowTopic, this);
                    break;
                case kContentsItem:
                    CHelpViewer::ShowContents(this);
                    break;
                case kAboutItem:
                    CAboutDlg(kVersionMajor, kVersionMinor, 0, this).exec();
                    break;
                default:
                    break;
            }
        });
    }
}

void CHarvoldDlg::CreateButtons() {
    for (size_t i = 0; i < kButtons.size(); ++i) {
        auto* button = new QPushButton(QString::fromLatin1(kButtons[i].text), this);
        button->setObjectName(QString::fromLatin1(kButtons[i].name));
        button->setProperty(kIdProperty, kButtons[i].id);
        button->setToolTip(QString::fromLatin1(kButtons[i].toolTip));
        // Enter must not press a button the focus happens to be on.
        button->setAutoDefault(false);
        buttons_[i] = button;
        const int id = kButtons[i].id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            switch (id) {
                case kTransferButton:
                    AskPutOffQuestions();
                    engine_->StartTransfer();
                    break;
                case kLogButton:
                    AskPutOffQuestions();
                    engine_->StartLog();
                    break;
                case kStopButton:
                    // Stop ends whichever mode the engine reports, so one button serves Transfer
                    // and Log.
                    engine_->StopConnection(engine_->State().mode);
                    break;
                case kRecordButton:
                    engine_->RequestRecord();
                    break;
                case kPauseButton:
                    engine_->TogglePause();
                    break;
                case kCommentButton:
                    engine_->InsertComment();
                    break;
                case kHelpButton:
                    CHelpViewer::ShowTopic(CHelpViewer::kMainWindowTopic, this);
                    break;
                default:
                    break;
            }
        });
    }
    // Every button takes the Transfer button's size: the template's, widened
    // where the style needs more room for a text.
    const QSize base = DialogUnitBase(font());
    // The template size: a 7×16 base gives 68×32 pixels, which then grows to fit any button's size
    // hint.
    QSize size(kButtonWidthUnits * base.width() / 4, kButtonHeightUnits * base.height() / 8);
    for (const QPushButton* button : buttons_) {
        size = size.expandedTo(button->sizeHint());
    }
    // Only the first button is resized here; ApplyLayout reads its size and gives it to all seven.
    buttons_[0]->resize(size);
    // The panel border is taken as twice the frame width here, while ApplyLayout measures it from
    // the panel itself.
    setMinimumSize(MinimumSize(size, 2 * panel_->frameWidth(), display_->minimumSizeHint(),
                               menuBar_->sizeHint().height()));
}

QPushButton* CHarvoldDlg::Button(int id) const {
    for (QPushButton* button : buttons_) {
        // A null result means the id is not a button, and ApplyControlStates then tries the menu
        // actions.
        if (button->property(kIdProperty).toInt() == id) {
            return button;
        }
    }
    return nullptr;
}

QAction* CHarvoldDlg::Action(int id) const {
    for (const QAction* menu : menuBar_->actions()) {
        for (QAction* action : menu->menu()->actions()) {
            // Only one menu level is searched. Separators are skipped because their empty data
            // reads as id 0.
            if (!action->isSeparator() && action->data().toInt() == id) {
                return action;
            }
        }
    }
    return nullptr;
}

void CHarvoldDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ApplyLayout();
}

void CHarvoldDlg::ApplyLayout() {
    const int menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    const QSize button = buttons_[0]->size();
    // Both frame sides together: the panel height less its contents height.
    const int border = panel_->height() - panel_->contentsRect().height();
    const Layout layout =
        ComputeLayout(QSize(width(), height() - menuHeight), button, std::max(border, 0));
    // The layout is computed for the area under the menu bar and shifted down by its height. The
    // review is given the display's geometry, so the two overlap exactly.
    display_->setGeometry(layout.display.translated(0, menuHeight));
    review_->setGeometry(display_->geometry());
    panel_->setGeometry(layout.panel.translated(0, menuHeight));
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setGeometry(layout.buttons[i].translated(0, menuHeight));
    }
}

void CHarvoldDlg::Initialise(FirstRunQuestions questions) {
    PreferenceSettings settings;
    if (FileExists(iniPath_, false)) {
        // Asked before the load, which may replace a file it cannot use.
        const std::string warning = IniFile::Load(iniPath_).LoadWarning();
        settings.LoadPreferences(iniPath_);
        engine_->ApplySettings(settings);
        UpdateTitle();
        if (!warning.empty()) {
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
        // The defaults are applied and nothing is written; the questions wait for the first action
        // that calls AskPutOffQuestions.
        firstRunPutOff_ = true;
        UpdateTitle();
        return;
    }
    AskFirstRunQuestions();
}

void CHarvoldDlg::AskFirstRunQuestions() {
    // The first run: the settings file is made for the instrument picked here,
    // whichever way the question was left.
    PreferenceSettings settings;
    // The dialog's result is ignored: selection() is used however the dialog was closed, and the
    // preferences are then loaded for that instrument.
    CSelectInstrumentDlg select(kKolva3, this);
    select.exec();
    settings.instrument = select.selection();
    settings.LoadPreferences(iniPath_);
    engine_->ApplySettings(settings);
    engine_->EditPreferences();
    UpdateTitle();
}

bool CHarvoldDlg::AskPutOffQuestions() {
    if (!firstRunPutOff_) {
        return false;
    }
    // The flag is cleared before asking, so the questions run at most once, even if something
    // reached while they run asks again.
    firstRunPutOff_ = false;
    AskFirstRunQuestions();
    return true;
}

void CHarvoldDlg::UpdateTitle() {
    if (review_ != nullptr && review_->IsOpen()) {
        setWindowTitle(QString::fromStdString(
            ReviewWindowTitle(review_->Path(), review_->Series()->Files().size())));
        return;
    }
    setWindowTitle(
        QString::fromStdString(WindowTitle(engine_->State(), engine_->ConnectionRunning())));
}

void CHarvoldDlg::StartLogWith(LoggingOption option, const std::string& dataFile) {
    presetLoggingOption_ = option;
    AskPutOffQuestions();
    SaveFileChooser chooser = saveFileChooser_;
    if (!dataFile.empty()) {
        // For the length of one StartLog, the engine's file question is answered without a dialog:
        // a request for a "dat" file gets dataFile, and any other gets the name ReplaceExtension
        // makes from it. The earlier chooser and the logging preset are restored once StartLog
        // returns.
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

void CHarvoldDlg::EndForShutdown() {
    // While this is set, ShowMessageBox writes to stderr, so no message box holds up the shutdown.
    shuttingDown_ = true;
    inactivityTimer_.stop();
    engine_->EndForShutdown();
    // The reader thread ends before the process does.
    session_.Close();
    // A logout the user then cancels leaves the program running as before.
    shuttingDown_ = false;
}

void CHarvoldDlg::closeEvent(QCloseEvent* event) {
    // The event is always ignored. The window ends only through CloseProgram, and only when the
    // engine agrees.
    event->ignore();
    CloseProgram();
}

void CHarvoldDlg::CloseProgram() {
    if (!engine_->CloseProgram()) {
        return;
    }
    inactivityTimer_.stop();
    QDialog::done(QDialog::Rejected);
}

// --- ConnectionHost ---------------------------------------------------------------

void CHarvoldDlg::ShowMessageBox(const std::string& text, MessageIcon icon) {
    if (shuttingDown_) {
        std::fprintf(stderr, "harvold: %s\n", qPrintable(WidgetText(text)));
        return;
    }
    harvold::ShowMessage(this, text, BoxIcon(icon));
}

bool CHarvoldDlg::AskYesNo(const std::string& text, MessageIcon icon) {
    // A stop already confirmed in the capture dialog answers the engine's next question yes once,
    // then the flag clears.
    if (stopCaptureConfirmed_) {
        stopCaptureConfirmed_ = false;
        return true;
    }
    // The engine asks before it ends a connection or a capture: an Enter meant
    // for something else must not end an overnight log.
    return harvold::AskYesNo(this, text, BoxIcon(icon), QMessageBox::No);
}

std::optional<std::string> CHarvoldDlg::ChooseSaveFile(const SaveFileRequest& request) {
    if (saveFileChooser_) {
        return saveFileChooser_(request);
    }
    QFileDialog dialog(this, QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString filter = QString::fromStdString(request.filterName);
    const QString pattern = QString::fromStdString(request.filterPattern);
    // The pattern is added only when the filter name lacks it: "Data files" with "*.dat" becomes
    // "Data files (*.dat)".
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst().toStdString();
}

std::optional<LoggingOption> CHarvoldDlg::ChooseLoggingOption() {
    if (presetLoggingOption_) {
        // A preset set by StartLogWith answers without showing the dialog.
        return presetLoggingOption_;
    }
    CLogOptionDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.option();
}

std::optional<std::string> CHarvoldDlg::AskComment() {
    CCommentDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.text();
}

std::optional<PreferenceSettings> CHarvoldDlg::EditPreferences(const std::string& iniPath) {
    PreferenceSettings settings;
    // Default settings with only the path set go to the dialog.
    settings.iniPath = iniPath;
    CPreferencesDlg dialog(settings, this);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.settings();
}

std::optional<GraphOptions> CHarvoldDlg::EditGraphOptions(PreferenceSettings& settings,
                                                          const GraphOptions& current) {
    return CGraphOptionsDlg::Run(settings, current, this);
}

void CHarvoldDlg::StartTimer(int id, std::chrono::milliseconds period) {
    // Starting again replaces both the id and the period of the one timer.
    inactivityTimerId_ = id;
    inactivityTimer_.start(period);
}

void CHarvoldDlg::KillTimer(int id) {
    // An id other than the current one leaves the timer running.
    if (id == inactivityTimerId_) {
        inactivityTimer_.stop();
    }
}

void CHarvoldDlg::Post(const PostedMessage& message) {
    // The message is copied into the queued call, so the engine receives it from the event loop
    // after the current call has returned, even when posted from this thread.
    QMetaObject::invokeMethod(
        this, [this, message] { engine_->Deliver(message); }, Qt::QueuedConnection);
}

void CHarvoldDlg::ApplyControlStates(const ControlStates& states) {
    for (const ControlRow& row : kControls) {
        const std::optional<bool> enabled = states.Get(row.control);
        // A control with no state in this update keeps its current enabled state.
        if (!enabled) {
            continue;
        }
        if (QPushButton* button = Button(row.id)) {
            button->setEnabled(*enabled);
        } else if (QAction* action = Action(row.id)) {
            action->setEnabled(*enabled);
        }
    }
    UpdateTitle();
    UpdateReview();
}

void CHarvoldDlg::SetPauseButtonText(const std::string& text) {
    Button(kPauseButton)->setText(WidgetText(text));
}

void CHarvoldDlg::Configure(const DisplayConfiguration& configuration) {
    display_->Configure(configuration);
    // New graph options reach the review too.
    review_->ReloadSettings(iniPath_);
}

void CHarvoldDlg::AddRecord(InstrumentType instrument, const std::string& line, RecordMarks marks) {
    display_->AddRecord(instrument, line, marks);
    emit recordShown();
}

void CHarvoldDlg::ShowMessage(bool show, const std::string& text) {
    display_->ShowMessage(show, text);
    // Shown as a connection opens and ends, when the title changes.
    UpdateTitle();
}

void CHarvoldDlg::SetStatus(bool show, LineKind kind, const std::string& text) {
    display_->SetStatus(show, kind, text);
    const bool waiting = engine_->State().waitingForDevice;
    // The overlay and the title change only when waiting starts or ends, not on every status line.
    if (waiting != waitingShown_) {
        waitingShown_ = waiting;
        // No record comes while the instrument is away: the chart says so
        // over its last picture, and the title too.
        display_->ShowMessage(waiting, waiting ? text : std::string());
        UpdateTitle();
    }
}

void CHarvoldDlg::ResetDisplay() {
    display_->Reset();
}

void CHarvoldDlg::ShowCaptureDialog() {
    // The capture dialog is made once and reused, and it is cleared on each showing.
    if (captureDlg_ == nullptr) {
        captureDlg_ = new CCaptureDlg(this);
        connect(captureDlg_, &CCaptureDlg::stopRequested, this,
                &CHarvoldDlg::OnCaptureStopRequested);
    }
    captureDlg_->Clear();
    captureDlg_->show();
    UpdateTitle();
}

void CHarvoldDlg::UpdateCaptureDialog(long long totalBytes, const std::string& chunkText) {
    if (captureDlg_ != nullptr) {
        captureDlg_->Update(totalBytes, chunkText);
    }
}

void CHarvoldDlg::CloseCaptureDialog() {
    if (captureDlg_ != nullptr) {
        captureDlg_->Finish();
    }
    UpdateTitle();
}

void CHarvoldDlg::OnCaptureStopRequested() {
    // Set around StopCapture so that its confirmation question is answered yes by AskYesNo, and
    // cleared afterwards in case no question came.
    stopCaptureConfirmed_ = true;
    engine_->StopCapture();
    stopCaptureConfirmed_ = false;
}

// --- Review of a data file ---------------------------------------------------------

void CHarvoldDlg::CreateReviewItems() {
    review_ = new CReviewWnd(clock_, this);
    follow_ = new CReviewFollowWnd(clock_, this);
    review_->setObjectName(QStringLiteral("review"));
    connect(review_, &CReviewWnd::drawn, this, &CHarvoldDlg::reviewShown);
    setAcceptDrops(true);

    // The five review items go in order before the File menu's first item, followed by a
    // separator, so they head the menu above Preferences.
    QMenu* file = menuBar_->actions().constFirst()->menu();
    QAction* first = file->actions().constFirst();
    struct Item {
        const char* text;
        int id;
        std::function<void()> run;
    };
    const Item items[] = {
        {"&Open Data File...", kOpenDataFileItem, [this] { ChooseDataFileToOpen(); }},
        {"Open &Whole Run", kWholeRunItem,
         [this] {
             if (!review_->IsOpen()) {
                 return;
             }
             if (const std::optional<std::string> start = WholeRunStart(*review_->Series())) {
                 OpenDataFile(*start, true);
             }
         }},
        {"&Close Data File", kCloseDataFileItem, [this] { CloseDataFile(); }},
        {"Save C&hart...", kSaveChartItem, [this] { review_->ChooseChartFile(); }},
        {"Show Whole R&un", kShowWholeRunItem,
         [this] { follow_->Open(ReviewChainStart(engine_->State().datPath), true, iniPath_); }},
    };
    for (const Item& item : items) {
        auto* action = new QAction(QString::fromLatin1(item.text), file);
        action->setData(item.id);
        connect(action, &QAction::triggered, this, item.run);
        file->insertAction(first, action);
    }
    Action(kOpenDataFileItem)->setShortcut(QKeySequence::Open);
    Action(kSaveChartItem)->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->insertSeparator(first);
    UpdateReview();
}

void CHarvoldDlg::ChooseDataFileToOpen() {
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Data File"),
        review_->IsOpen() ? QString::fromStdString(review_->Path()) : QString(),
        QString::fromLatin1(kOpenDataFileFilter));
    if (!chosen.isEmpty()) {
        OpenDataFile(chosen.toStdString());
    }
}

bool CHarvoldDlg::OpenDataFile(const std::string& path, bool wholeRun) {
    // During a connection the file opens in the follow window, and the review and its menu items
    // are left alone.
    if (engine_->Connected()) {
        return follow_->Open(path, wholeRun, iniPath_);
    }
    const bool opened = review_->Open(path, wholeRun, iniPath_);
    UpdateReview();
    return opened;
}

void CHarvoldDlg::CloseDataFile() {
    review_->Close();
    UpdateReview();
}

// A running connection needs the live display: it closes the review, and a
// file opened meanwhile is followed in a window of its own beside it.
void CHarvoldDlg::UpdateReview() {
    const bool connected = engine_->Connected();
    // ApplyControlStates calls this whenever the engine changes controls, so a connection that
    // starts closes an open review here.
    if (connected && review_->IsOpen()) {
        review_->Close();
    }
    const bool open = review_->IsOpen();
    Action(kShowWholeRunItem)->setEnabled(connected && !engine_->State().datPath.empty());
    Action(kWholeRunItem)->setEnabled(open && WholeRunStart(*review_->Series()).has_value());
    Action(kCloseDataFileItem)->setEnabled(open);
    Action(kSaveChartItem)->setEnabled(open);
    UpdateTitle();
}

namespace {

// The one local data file being dragged; empty for anything else.
QString DraggedDataFile(const QMimeData* data) {
    // Accepts exactly one local file whose name ends in ".dat" in any case.
    if (data == nullptr || data->urls().size() != 1 || !data->urls().constFirst().isLocalFile()) {
        return QString();
    }
    const QString path = data->urls().constFirst().toLocalFile();
    return path.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive) ? path : QString();
}

}  // namespace

void CHarvoldDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!DraggedDataFile(event->mimeData()).isEmpty()) {
        // Drags that are not accepted are refused by the window.
        event->acceptProposedAction();
    }
}

void CHarvoldDlg::dropEvent(QDropEvent* event) {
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
