// The main window over the real serial port and harvold-sim on a
// pseudo-terminal: start-up, whole connections driven through its buttons,
// and the window rules. Dialogs are answered as a user would, by the test.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "datafile/data_file_lines.h"
#include "graph/status_text.h"
#include "instrument/record_formats.h"
#include "support/scripted_user.h"
#include "support/simulator.h"
#include "support/text_files.h"
#include "ui/capture_dialog.h"
#include "ui/chart_view.h"
#include "ui/command_lookup.h"
#include "ui/comment_dialog.h"
#include "ui/help_viewer.h"
#include "ui/instrument_select_dialog.h"
#include "ui/logging_option_dialog.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/preferences_dialog.h"
#include "ui/window_state.h"

using namespace harvold;

namespace {

// Clicks a dialog's push button by object name; if the button is missing, QVERIFY2 fails the
// running test with the name and returns before the click.
void Click(QWidget* dialog, const char* name) {
    auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY2(button != nullptr, name);
    button->click();
}

// One expected state: an action's object name and whether it should be enabled.
struct EnableRow {
    const char* command;
    bool enabled;
};

// The state of each named button or menu item, compared as one text so a
// failure shows every difference at once.
QString EnableStates(const MainWindow& window, const std::vector<EnableRow>& rows, bool actual) {
    // With actual false the text is built from the expected flags alone, so both calls in
    // COMPARE_ENABLED give the same layout, for example "log=off stop=on" against "log=on
    // stop=on".
    QStringList parts;
    for (const EnableRow& row : rows) {
        bool on = row.enabled;
        if (actual) {
            on = CommandAction(window, row.command)->isEnabled();
        }
        parts << QStringLiteral("%1=%2").arg(QLatin1String(row.command),
                                             on ? QStringLiteral("on") : QStringLiteral("off"));
    }
    return parts.join(u' ');
}

// A macro rather than a function, so QCOMPARE reports the caller's line and returns from the
// caller's test; __VA_ARGS__ lets a braced list with commas through as one argument.
#define COMPARE_ENABLED(window, ...)                                                     \
    do {                                                                                 \
        const std::vector<EnableRow> rows_ = __VA_ARGS__;                                \
        QCOMPARE(EnableStates(window, rows_, true), EnableStates(window, rows_, false)); \
    } while (false)

// The fake clock's start in the manual log test; the comment line written there carries this time.
const LocalDateTime kStart{2026, 6, 15, 9, 30, 0, 0};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // dir_ persists across tests, so the settings file is removed each time and only a test that
    // writes one has it; QFile::remove just returns false when the file is absent.
    void init() {
        QVERIFY(dir_.isValid());
        iniPath_ = dir_.filePath(QStringLiteral("Harvold.ini"));
        QFile::remove(iniPath_);
    }

    // Drops the simulator after each test, so none outlives the test that started it.
    void cleanup() { sim_.reset(); }

    // The chart takes whatever the window gains; every command stays on the
    // tool bar, in order and apart, from the minimum size up.
    void chartTakesTheRoomAndTheToolBarKeepsEveryCommand() {
        WriteSettings("LastInstrument=2\r\n");
        MainWindow window(iniPath_.toStdString());
        window.Initialise();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window's minimum must be at least as wide as the chart's minimum hint and strictly
        // taller than it.
        QVERIFY(window.minimumWidth() >= window.Display()->minimumSizeHint().width());
        QVERIFY(window.minimumHeight() > window.Display()->minimumSizeHint().height());

        const QStringList names = {QStringLiteral("transfer"), QStringLiteral("log"),
                                   QStringLiteral("stop"),     QStringLiteral("record"),
                                   QStringLiteral("pause"),    QStringLiteral("comment"),
                                   QStringLiteral("help")};
        const QStringList texts = {QStringLiteral("Tr&ansfer"), QStringLiteral("Lo&g"),
                                   QStringLiteral("&Stop"),     QStringLiteral("&Record"),
                                   QStringLiteral("&Pause"),    QStringLiteral("C&omment"),
                                   QStringLiteral("Help")};
        QSize previousWindow;
        QSize previousChart;
        // At each size every tool button must be visible and carry its text with mnemonic; it must
        // start right of the previous button's right edge and lie inside the window.
        for (const QSize size : {window.minimumSize(), QSize(1000, 700), QSize(1800, 1200)}) {
            window.resize(size);
            // resize reaches the window through the window system, so the size is polled until it
            // matches.
            QTRY_COMPARE(window.size(), size);
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            // Starts at -1 so a first button at x 0 passes the strictly-greater check.
            int right = -1;
            for (qsizetype i = 0; i < names.size(); ++i) {
                const QToolButton* button = CommandButton(window, qPrintable(names[i]));
                QVERIFY2(button->isVisible(), qPrintable(names[i] + u' ' + where));
                QCOMPARE(button->text(), texts[i]);
                const QRect inWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
                QVERIFY2(inWindow.left() > right, qPrintable(names[i] + u' ' + where));
                QVERIFY2(window.rect().contains(inWindow), qPrintable(names[i] + u' ' + where));
                right = inWindow.right();
            }
            const QSize chart = window.Display()->size();
            // The chart spans the width less at most 2 pixels and grows by exactly what the window
            // grew; 1000x700 to 1800x1200 adds 800x500 to the chart.
            QVERIFY(chart.width() >= window.width() - 2);
            if (previousWindow.isValid()) {
                QCOMPARE(chart - previousChart, size - previousWindow);
            }
            previousWindow = size;
            previousChart = chart;
        }
    }

    // One action per command: the menu item, the tool bar button and the
    // shortcut all trigger it, and no two commands answer the same keys
    // (Qt ignores a shortcut that is ambiguous).
    void eachCommandIsOneActionWithItsOwnKeys() {
        // No Initialise here: the menus, actions and buttons checked below are expected to exist
        // from construction alone.
        MainWindow window(iniPath_.toStdString());
        struct Place {
            const char* menu;
            int item;  // counting separators
            const char* command;
        };
        // Each place names a top menu and an item index that must hold the named command's action,
        // compared as the same pointer.
        const Place places[] = {
            {"&Transfer", 0, "transfer"}, {"&Transfer", 1, "transferStop"},
            {"&Logging", 0, "log"},       {"&Logging", 1, "logStop"},
            {"&Logging", 3, "record"},    {"&Logging", 4, "pause"},
            {"&Logging", 5, "comment"},   {"&Help", 0, "help"},
        };
        for (const Place& place : places) {
            const QMenu* menu = nullptr;
            // Top menus are matched by exact text, ampersand included; if two matched, the later
            // one would win.
            for (const QAction* top : window.menuBar()->actions()) {
                if (top->text() == QLatin1String(place.menu)) {
                    menu = top->menu();
                }
            }
            QVERIFY2(menu != nullptr, place.menu);
            // value() returns null for an index past the end, so a short menu fails the compare
            // instead of asserting.
            QCOMPARE(menu->actions().value(place.item), CommandAction(window, place.command));
        }
        for (const char* name : {"transfer", "log", "stop", "record", "pause", "comment", "help"}) {
            QCOMPARE(CommandButton(window, name)->defaultAction(), CommandAction(window, name));
        }

        QMap<QString, QString> keys;
        // Records each key sequence in portable text under its owner; a repeat fails naming both
        // owners. Empty sequences are skipped, so actions without shortcuts and texts without an
        // ampersand never collide.
        const auto take = [&keys](const QKeySequence& sequence, const QString& owner) {
            if (sequence.isEmpty()) {
                return;
            }
            const QString key = sequence.toString(QKeySequence::PortableText);
            QVERIFY2(!keys.contains(key),
                     qPrintable(key + QStringLiteral(": ") + keys.value(key) + u' ' + owner));
            keys.insert(key, owner);
        };
        // Only named actions are checked for shortcuts; unnamed actions are passed over.
        for (const QAction* action : window.findChildren<QAction*>()) {
            if (!action->objectName().isEmpty()) {
                take(action->shortcut(), action->objectName());
            }
        }
        // Menu and tool button mnemonics share one map, so the same Alt key used by a menu and by
        // a button fails.
        for (const QAction* top : window.menuBar()->actions()) {
            take(QKeySequence::mnemonic(top->text()), top->text());
        }
        for (const QToolButton* button : window.findChildren<QToolButton*>()) {
            take(QKeySequence::mnemonic(button->text()), button->text());
        }
        // At least one shortcut and one mnemonic must be present, so a map left empty by lookups
        // that found nothing cannot pass.
        QVERIFY(keys.contains(QStringLiteral("Ctrl+T")));
        QVERIFY(keys.contains(QStringLiteral("Alt+S")));
    }

    // The window comes back where it was closed; one saved off every screen
    // comes back onto the screen; with nothing saved it starts maximized.
    void windowReopensWhereItWasClosed() {
        WriteSettings("LastInstrument=2\r\n");
        const std::string placement =
            dir_.filePath(QStringLiteral("state/window.ini")).toStdString();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // A separate window only to read the minimum size: kept is the minimum plus 30 by 20,
        // offset 20, 10 from the available area's corner.
        MainWindow sizing(iniPath_.toStdString());
        const QRect kept(screen.topLeft() + QPoint(20, 10), sizing.minimumSize() + QSize(30, 20));
        QVERIFY(screen.contains(kept));
        {
            MainWindow window(iniPath_.toStdString());
            window.Initialise();
            window.SetPlacementFile(placement);
            window.ShowAtSavedPlace();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // With no placement file the window opens maximized; showNormal is needed before
            // setGeometry can set a normal rectangle.
            QVERIFY(window.windowState().testFlag(Qt::WindowMaximized));
            window.showNormal();
            window.setGeometry(kept);
            QTRY_COMPARE(window.geometry(), kept);
            // Exit on an idle window closes it, and the next block finds kept again, so closing
            // must have saved the placement.
            CommandAction(window, "exit")->trigger();
            QVERIFY(!window.isVisible());
        }
        {
            MainWindow window(iniPath_.toStdString());
            window.Initialise();
            window.SetPlacementFile(placement);
            window.ShowAtSavedPlace();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.geometry(), kept);
            QVERIFY(!window.isMaximized());
        }
        // An empty result from SaveWindowPlacement is taken as success. The reopened window keeps
        // the saved size but must lie within the primary screen's available area.
        QVERIFY(SaveWindowPlacement(placement, {QRect(QPoint(-9000, 20000), kept.size()), false})
                    .empty());
        MainWindow window(iniPath_.toStdString());
        window.Initialise();
        window.SetPlacementFile(placement);
        window.ShowAtSavedPlace();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(screen.contains(window.geometry()));
        QCOMPARE(window.size(), kept.size());
    }

    // Rows either pick kWid7 in the list or press Escape; number is the instrument the window must
    // end with.
    void firstRunAsksForTheInstrumentThenShowsPreferences_data() {
        QTest::addColumn<bool>("pick");
        QTest::addColumn<int>("number");
        QTest::newRow("WID-7 picked") << true << int(kWid7);
        // Escape without touching the list keeps the first instrument.
        QTest::newRow("escape") << false << int(kKolva3);
    }
    void firstRunAsksForTheInstrumentThenShowsPreferences() {
        QFETCH(bool, pick);
        QFETCH(int, number);
        const InstrumentType instrument = static_cast<InstrumentType>(number);
        QStringList seen;
        std::string fileWhenPreferencesShown;
        // AnswerModal runs the callback for the next modal dialog; the nested call answers the
        // preferences dialog that follows, so the order is selection, then preferences.
        test::AnswerModal([&](QWidget* modal) {
            seen << QString::fromLatin1(modal->metaObject()->className());
            if (pick) {
                modal->findChild<QComboBox*>(QStringLiteral("instruments"))
                    ->setCurrentIndex(ToInt(kWid7));
                Click(modal, "ok");
            } else {
                QTest::keyClick(modal, Qt::Key_Escape);
            }
            test::AnswerModal([&](QWidget* preferences) {
                seen << QString::fromLatin1(preferences->metaObject()->className())
                     << preferences->windowTitle();
                // Read while preferences are still open, proving the instrument was saved before
                // preferences appeared.
                fileWhenPreferencesShown = test::ReadFile(iniPath_.toStdString());
                Click(preferences, "ok");
            });
        });
        // Initialise with no settings file asks the first-run questions, answered by the callbacks
        // above.
        MainWindow window(iniPath_.toStdString());
        window.Initialise();

        const QString name = QString::fromStdString(InstrumentName(instrument));
        QCOMPARE(seen, (QStringList{QStringLiteral("harvold::InstrumentSelectDialog"),
                                    QStringLiteral("harvold::PreferencesDialog"),
                                    QStringLiteral("Preferences for ") + name}));
        QVERIFY(fileWhenPreferencesShown.find("LastInstrument=" + std::to_string(number)) !=
                std::string::npos);
        QCOMPARE(window.Engine().State().instrument, instrument);
        QCOMPARE(CommandButton(window, "transfer")->isEnabled(), true);
        // Transfer is on for both instruments; Log is off only for kKolva3.
        QCOMPARE(CommandButton(window, "log")->isEnabled(), instrument != kKolva3);
    }

    // Started on a data file: the file is shown at once, and the questions
    // come with the first thing that needs an instrument.
    void firstRunOnADataFilePutsTheQuestionsOff() {
        MainWindow window(iniPath_.toStdString());
        // AskBeforeFirstUse defers the questions: no modal is open and no settings file exists
        // until a command needs an instrument.
        window.Initialise(MainWindow::FirstRunQuestions::AskBeforeFirstUse);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!QFile::exists(iniPath_));
        QVERIFY(window.OpenDataFile(HARVOLD_TEST_DATA_DIR "/datafile/lun3_log.dat"));

        QStringList seen;
        test::AnswerModal([&](QWidget* modal) {
            seen << QString::fromLatin1(modal->metaObject()->className());
            modal->findChild<QComboBox*>(QStringLiteral("instruments"))
                ->setCurrentIndex(ToInt(kWid7));
            Click(modal, "ok");
            test::AnswerModal([&](QWidget* preferences) {
                seen << QString::fromLatin1(preferences->metaObject()->className());
                Click(preferences, "ok");
            });
        });
        // Preferences needs an instrument, so triggering it opens the selection and then
        // preferences before the pick is saved.
        CommandAction(window, "preferences")->trigger();
        QCOMPARE(seen, (QStringList{QStringLiteral("harvold::InstrumentSelectDialog"),
                                    QStringLiteral("harvold::PreferencesDialog")}));
        QVERIFY(test::ReadFile(iniPath_.toStdString()).find("LastInstrument=2") !=
                std::string::npos);
        QCOMPARE(window.Engine().State().instrument, kWid7);
    }

    // Columns are the simulator arguments, how many records reach the data file, the file's last
    // line and the panel message before the written-to part; the fault rows end a ten-record dump
    // after 3 or 2 records.
    void transferFromTheSimulatorWritesTheDataFile_data() {
        QTest::addColumn<QStringList>("simulator");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("trailer");
        QTest::addColumn<QString>("message");
        QTest::newRow("whole dump")
            << QStringList{"--dump", "5"} << 5 << ";Received 5 record(s)"
            << "Transfer of WID-7 Records Completed\r\n\r\n5 Record(s) Received";
        QTest::newRow("adapter unplugged")
            << QStringList{"--dump", "10", "--fault", "unplug", "--fault-after", "3"} << 3
            << ";Transfer Stopped after 3 record(s)"
            << "Transfer of WID-7 Data stopped:\r\nConnection to the instrument lost.\r\n\r\n"
               "Transfer terminated after 3 Record(s)";
        // The inactivity timer ends a dump that falls silent.
        QTest::newRow("silence")
            << QStringList{"--dump", "10", "--fault", "silence", "--fault-after", "2"} << 2
            << ";Transfer Stopped after 2 record(s)"
            << "Transfer of WID-7 Data stopped:\r\nTimeout between records.\r\n\r\n"
               "Transfer terminated after 2 Record(s)";
    }
    void transferFromTheSimulatorWritesTheDataFile() {
        QFETCH(QStringList, simulator);
        QFETCH(int, records);
        QFETCH(QString, trailer);
        QFETCH(QString, message);
        // With SaveOrgFile=1 the chooser is asked twice, for the dat file and for the org file.
        WriteSettings("LastInstrument=2\r\nSaveOrgFile=1\r\n");
        StartSim(QStringList{"--model", "WID-7", "--fast"} + simulator);
        test::ScriptedUser user;
        MainWindow window(iniPath_.toStdString());
        window.Initialise();
        std::vector<SaveFileRequest> asked;
        // Files are named after the row's data tag with spaces replaced by underscores, so
        // "adapter unplugged" writes adapter_unplugged.dat and .org.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        // The dat request gets a name without extension; the org request is answered with the
        // directory and name it offers, which must match the dat choice, so both files share a
        // base.
        window.SetSaveFileChooser(
            [&](const SaveFileRequest& request) -> std::optional<std::string> {
                asked.push_back(request);
                if (request.defaultExtension == "dat") {
                    return dir_.filePath(name).toStdString();
                }
                return request.initialDirectory + request.initialName;
            });
        window.show();

        CommandButton(window, "transfer")->click();
        // Controls while the transfer runs: nothing processed the data yet.
        COMPARE_ENABLED(window, {{"transfer", false},
                                 {"log", false},
                                 {"stop", true},
                                 {"transferStop", true},
                                 {"logStop", false},
                                 {"preferences", false},
                                 {"capture", false}});
        // LastEnd is set once the connection finishes for any reason; 20 seconds covers all three
        // rows.
        QTRY_VERIFY_WITH_TIMEOUT(window.Engine().LastEnd().has_value(), 20000);

        QCOMPARE(asked.size(), size_t{2});
        QCOMPARE(asked[0].title, std::string("Save dat file as..."));
        QCOMPARE(asked[1].title, std::string("Save org file as..."));
        QCOMPARE(QString::fromStdString(asked[1].initialDirectory), dir_.path() + u'/');
        QCOMPARE(QString::fromStdString(asked[1].initialName), name);

        const std::string dat =
            test::ReadFile(dir_.filePath(name + QStringLiteral(".dat")).toStdString());
        const std::vector<std::string> raw = test::SplitLines(
            test::ReadFile(dir_.filePath(name + QStringLiteral(".org")).toStdString()));
        // The raw file holds a first line before the records and the trailer after them, so it has
        // more than records + 1 lines.
        QVERIFY(raw.size() > static_cast<size_t>(records) + 1);
        std::string expected = FileHeader(kWid7, ConnectionMode::Transfer);
        RecordContext context;
        for (int i = 1; i <= records; ++i) {
            expected += RecordLine(ConvertRecord(kWid7, raw[static_cast<size_t>(i)], context).text);
        }
        expected += trailer.toStdString() + "\r\n";
        QCOMPARE(dat, expected);
        QCOMPARE(raw.back(), trailer.toStdString());
        // Every end names the files written.
        const QString written = QStringLiteral("\r\n\r\nWritten to:\r\n") +
                                dir_.filePath(name + QStringLiteral(".dat")) +
                                QStringLiteral("\r\n") +
                                dir_.filePath(name + QStringLiteral(".org"));
        // The panel shows the row's message followed by the written-to block naming both files,
        // joined with CR LF.
        QCOMPARE(window.Display()->Model().PanelText(),
                 PanelMessage((message + written).toStdString()));
        // No message box at all: every outcome here, faults included, is reported only in the
        // panel.
        QVERIFY(user.requests.empty());
        COMPARE_ENABLED(window, {{"transfer", true},
                                 {"log", true},
                                 {"stop", false},
                                 {"transferStop", false},
                                 {"preferences", true},
                                 {"capture", true}});
    }

    void closingWhileTheReaderWaitsEndsTheTransfer() {
        WriteSettings("LastInstrument=2\r\n");
        StartSim({"--model", "WID-7", "--dump", "50", "--fast"});
        test::ScriptedUser user(QMessageBox::Yes);
        MainWindow window(iniPath_.toStdString());
        window.Initialise();
        window.SetSaveFileChooser([&](const SaveFileRequest&) -> std::optional<std::string> {
            return dir_.filePath(QStringLiteral("closed")).toStdString();
        });
        window.show();
        QSignalSpy finished(&window, &MainWindow::closed);

        CommandButton(window, "transfer")->click();
        // No event is processed meanwhile, so the reader comes to wait with its
        // first chunk; the close must not deadlock on it.
        const QDeadlineTimer deadline(20000);
        while (!window.SerialChunkPending() && !deadline.hasExpired()) {
            QThread::msleep(5);
        }
        QVERIFY(window.SerialChunkPending());
        // close asks to cancel and Yes is answered: closed fires once, the connection ends, and
        // the data file still gets its trailer with zero records.
        window.close();

        QCOMPARE(user.requests.size(), size_t{1});
        QCOMPARE(user.requests[0].text, QStringLiteral("Cancel Transfer?"));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!window.Engine().Connected());
        const std::vector<std::string> lines = test::SplitLines(
            test::ReadFile(dir_.filePath(QStringLiteral("closed.dat")).toStdString()));
        QVERIFY(!lines.empty());
        QCOMPARE(lines.back(), std::string(";Received 0 record(s)"));
    }

    void captureAsksOnceToStopAndKeepsEveryByte() {
        WriteSettings("LastInstrument=2\r\n");
        StartSim({"--model", "WID-7", "--dump", "50"});
        test::ScriptedUser user(QMessageBox::Yes);
        MainWindow window(iniPath_.toStdString());
        window.Initialise();
        window.SetSaveFileChooser([&](const SaveFileRequest& request)
                                      -> std::optional<std::string> {
            // A request is answered with its default extension as the name; the capture is then
            // found as cap.cap, so the extension is added after the choice.
            return dir_.filePath(QString::fromStdString(request.defaultExtension)).toStdString();
        });
        window.show();

        // Triggering capture asks a first question, answered Yes, then opens the capture dialog as
        // a child of the window.
        CommandAction(window, "capture")->trigger();
        auto* capture = window.findChild<CaptureDialog*>();
        QVERIFY(capture != nullptr && capture->isVisible());
        QVERIFY(window.Engine().Capturing());
        COMPARE_ENABLED(window, {{"transfer", false}, {"log", false}, {"capture", false}});
        // Waits until some bytes have arrived before stopping, so the size check below is not
        // comparing zero with zero.
        QTRY_VERIFY_WITH_TIMEOUT(
            capture->findChild<QLabel*>(QStringLiteral("totalBytes"))->text() !=
                QStringLiteral("0"),
            10000);

        // OK asks the stop question, No being the default, and Yes ends capture; the file on disk
        // must hold exactly the bytes the engine counted.
        Click(capture, "ok");
        QVERIFY(!window.Engine().Capturing());
        QVERIFY(!capture->isVisible());
        QCOMPARE(user.requests.size(), size_t{2});
        QVERIFY(user.requests[0].text.startsWith(QStringLiteral("Capture Data to file")));
        QCOMPARE(user.requests[1].text, QStringLiteral("Stop Capture?"));
        QCOMPARE(user.requests[1].defaultButton, QMessageBox::No);
        const std::optional<CaptureEnd>& end = window.Engine().LastCaptureEnd();
        QVERIFY(end && end->succeeded);
        QVERIFY(end->bytes > 0);
        QCOMPARE(QFileInfo(dir_.filePath(QStringLiteral("cap.cap"))).size(), qint64(end->bytes));
        COMPARE_ENABLED(window, {{"transfer", true}, {"capture", true}});
    }

    void manualLogWithRecordPauseCommentAndStop() {
        WriteSettings("LastInstrument=2\r\n");
        StartSim({"--model", "WID-7", "--live", "--every", "0.05", "--no-status", "--fast"});
        // No answers the close question later, so the log keeps running.
        test::ScriptedUser user(QMessageBox::No);
        // The fake clock fixes the comment's time stamp.
        FakeClock clock(kStart);
        MainWindow window(iniPath_.toStdString(), &clock);
        window.Initialise();
        window.SetSaveFileChooser([&](const SaveFileRequest&) -> std::optional<std::string> {
            return dir_.filePath(QStringLiteral("log")).toStdString();
        });
        window.show();
        QSignalSpy finished(&window, &MainWindow::closed);

        // The log button opens the logging option dialog modally, and manual logging is picked.
        test::AnswerModal([](QWidget* modal) {
            QVERIFY(qobject_cast<LoggingOptionDialog*>(modal) != nullptr);
            Click(modal, "manualLogging");
        });
        CommandButton(window, "log")->click();
        // Right after the click Record is off, since no record has arrived yet.
        COMPARE_ENABLED(window, {{"log", false},
                                 {"stop", true},
                                 {"record", false},
                                 {"pause", true},
                                 {"comment", true},
                                 {"logStop", true},
                                 {"transferStop", false}});
        QCOMPARE(CommandButton(window, "pause")->text(), QStringLiteral("&Pause"));

        // Record is offered once a record has arrived; a press keeps the next one.
        QToolButton* record = CommandButton(window, "record");
        QTRY_VERIFY_WITH_TIMEOUT(record->isEnabled(), 10000);
        // A press disables Record until the engine keeps one record, after which it is offered
        // again.
        record->click();
        QVERIFY(!record->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(window.Engine().State().recordCount, 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(record->isEnabled(), 10000);

        QToolButton* pause = CommandButton(window, "pause");
        pause->click();
        QCOMPARE(pause->text(), QStringLiteral("R&esume"));
        // Pausing disables Record and sets the status text, and the button switches to R&esume.
        QVERIFY(!record->isEnabled());
        QCOMPARE(window.Display()->Model().StatusText(), std::string("Paused.."));
        // The menu item follows the button, without the button's mnemonic.
        QCOMPARE(CommandAction(window, "pause")->text(), QStringLiteral("Resume"));
        // The button's mnemonic follows its text: Alt+E resumes.
        window.activateWindow();
        // The Alt+E key press is only routed as a shortcut to an active window, so activation is
        // awaited first.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(pause->text(), QStringLiteral("&Pause"));
        QCOMPARE(CommandAction(window, "pause")->text(), QStringLiteral("Pause"));
        QVERIFY(record->isEnabled());

        test::AnswerModal([](QWidget* modal) {
            QVERIFY(qobject_cast<CommentDialog*>(modal) != nullptr);
            // The comment's newline and tab are written to the file as backslash n and backslash
            // t, keeping it on one line.
            modal->findChild<QPlainTextEdit*>(QStringLiteral("comment"))
                ->setPlainText(QStringLiteral("Leaf 3\nshaded\tside"));
            Click(modal, "ok");
        });
        CommandButton(window, "comment")->click();

        // Closing asks first; No keeps the log running.
        window.close();
        QCOMPARE(user.requests.size(), size_t{1});
        QCOMPARE(user.requests[0].text, QStringLiteral("Stop Logging?"));
        QCOMPARE(user.requests[0].icon, QMessageBox::Question);
        // Enter must not end an overnight log.
        QCOMPARE(user.requests[0].defaultButton, QMessageBox::No);
        QVERIFY(window.Engine().ConnectionRunning());
        QVERIFY(window.isVisible());

        // The stop button ends the log after the window refused to close; the panel then names the
        // log file.
        CommandButton(window, "stop")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.Engine().ConnectionRunning(), 10000);
        QCOMPARE(window.Display()->Model().PanelText(),
                 PanelMessage("Logging WID-7 Data Completed\r\n\r\n1 Record(s) Logged\r\n\r\n"
                              "Written to:\r\n" +
                              dir_.filePath(QStringLiteral("log.dat")).toStdString()));
        const std::vector<std::string> lines = test::SplitLines(
            test::ReadFile(dir_.filePath(QStringLiteral("log.dat")).toStdString()));
        // Three header lines, the one kept record, the comment and the stop trailer make six
        // lines, with the comment at index 4.
        QCOMPARE(lines.size(), size_t{3 + 1 + 1 + 1});
        QCOMPARE(lines[0], std::string(";Logged WID-7 Data"));
        QCOMPARE(lines[4], std::string(";Comment=15/06/2026 09:30:00\tLeaf 3\\nshaded\\tside"));
        QCOMPARE(lines[5], std::string(";Logging Stopped after 1 record(s)"));
        COMPARE_ENABLED(window, {{"log", true},
                                 {"stop", false},
                                 {"record", false},
                                 {"pause", false},
                                 {"comment", false},
                                 {"logStop", false}});
        // Stopping a log never closes the window, so closed has not fired.
        QCOMPARE(finished.count(), 0);
    }

    void enterAndEscapeNeverCloseTheWindow() {
        WriteSettings("LastInstrument=2\r\n");
        MainWindow window(iniPath_.toStdString());
        window.Initialise();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy finished(&window, &MainWindow::closed);
        // With a tool button focused, Escape, Return and Enter go to the window; none may close it
        // or emit closed.
        CommandButton(window, "stop")->setFocus();
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(&window, key);
        }
        QVERIFY(window.isVisible());
        QCOMPARE(finished.count(), 0);

        // F1 opens a top-level help viewer, whose page must match a second viewer opened on the
        // main window topic.
        QTest::keyClick(&window, Qt::Key_F1);
        HelpViewer* help = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* viewer = qobject_cast<HelpViewer*>(top); viewer && viewer->isVisible()) {
                help = viewer;
            }
        }
        QVERIFY(help != nullptr);
        HelpViewer mainTopic;
        QVERIFY(mainTopic.OpenTopic(HelpTopic::MainWindow));
        QCOMPARE(help->CurrentPage(), mainTopic.CurrentPage());
        help->close();

        // The About item, then File > Exit, which ends the window when idle.
        QString about;
        // The About dialog's title is read and the dialog is closed with Escape; Exit then closes
        // the idle window with no question and emits closed once.
        test::AnswerModal([&](QWidget* modal) {
            about = modal->windowTitle();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        CommandAction(window, "about")->trigger();
        QCOMPARE(about, QStringLiteral("About Veltrana Harvold"));
        CommandAction(window, "exit")->trigger();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!window.isVisible());
    }

  private:
    // Writes the given program section, then PORTS with Com1 at dir_'s pty path, where StartSim
    // opens the simulator's terminal; the section text is pasted as is, so its lines must end in
    // CR LF.
    void WriteSettings(const std::string& programSection) {
        QFile file(iniPath_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::string text = "[HARVOLD]\r\n" + programSection + "[PORTS]\r\nCom1=" +
                                 dir_.filePath(QStringLiteral("pty")).toStdString() + "\r\n";
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    void StartSim(const QStringList& args) {
        // Ready failing stops the test here; sim_ keeps the simulator alive until cleanup.
        sim_ = std::make_unique<test::Simulator>(args, dir_.filePath(QStringLiteral("pty")));
        QVERIFY(sim_->Ready());
    }

    QTemporaryDir dir_;
    QString iniPath_;
    // Owned so cleanup can end the simulator between tests; null in tests that need no instrument.
    std::unique_ptr<test::Simulator> sim_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
