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
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datafile/data_file_lines.h"
#include "graph/status_text.h"
#include "instrument/record_formats.h"
#include "support/text_files.h"
#include "ui/capture_dlg.h"
#include "ui/comment_dlg.h"
#include "ui/graph_wnd.h"
#include "ui/harvold_dlg.h"
#include "ui/help_viewer.h"
#include "ui/instrument_select_dlg.h"
#include "ui/logging_option_dlg.h"
#include "ui/message_box.h"
#include "ui/preferences_dlg.h"

using namespace harvold;

namespace {

using Ids = CHarvoldDlg;

// Answers every message box in the user's place and keeps what it was asked.
class ScriptedUser {
  public:
    explicit ScriptedUser(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer(answer) {
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            requests.push_back(request);
            return this->answer;
        });
    }
    ~ScriptedUser() { SetMessageBoxHook({}); }
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    QMessageBox::StandardButton answer;
    std::vector<MessageBoxRequest> requests;
};

// Runs `answer` on the next modal dialog, once it is shown.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
}

void Click(QWidget* dialog, const char* name) {
    auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY2(button != nullptr, name);
    button->click();
}

std::string ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

struct EnableRow {
    int id;
    bool enabled;
};

// The state of each named button or menu item, compared as one text so a
// failure shows every difference at once.
QString EnableStates(const CHarvoldDlg& window, const std::vector<EnableRow>& rows, bool actual) {
    QStringList parts;
    for (const EnableRow& row : rows) {
        bool on = row.enabled;
        if (actual) {
            const QPushButton* button = window.Button(row.id);
            on = button != nullptr ? button->isEnabled() : window.Action(row.id)->isEnabled();
        }
        parts << QStringLiteral("%1=%2").arg(row.id).arg(on ? QStringLiteral("on")
                                                            : QStringLiteral("off"));
    }
    return parts.join(u' ');
}

#define COMPARE_ENABLED(window, ...)                                                     \
    do {                                                                                 \
        const std::vector<EnableRow> rows_ = __VA_ARGS__;                                \
        QCOMPARE(EnableStates(window, rows_, true), EnableStates(window, rows_, false)); \
    } while (false)

const LocalDateTime kStart{2026, 6, 15, 9, 30, 0, 0};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(dir_.isValid());
        iniPath_ = dir_.filePath(QStringLiteral("Harvold.ini"));
        QFile::remove(iniPath_);
    }

    void cleanup() {
        if (sim_) {
            sim_->kill();
            sim_->waitForFinished();
            sim_.reset();
        }
        QFile::remove(dir_.filePath(QStringLiteral("pty")));
    }

    void layoutRule_data() {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QSize>("button");
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("top");
        QTest::addColumn<QList<int>>("x");
        QTest::addColumn<int>("y");
        // 600 - 30 - 15 = 555 is odd: the display gives up a row.
        QTest::newRow("odd top") << QSize(800, 600) << QSize(75, 30) << 2 << 554
                                 << QList<int>{6, 91, 176, 261, 346, 431, 723} << 560;
        QTest::newRow("even top") << QSize(640, 401) << QSize(60, 24) << 4 << 362
                                  << QList<int>{7, 77, 147, 217, 287, 357, 576} << 369;
    }
    void layoutRule() {
        QFETCH(QSize, client);
        QFETCH(QSize, button);
        QFETCH(int, border);
        QFETCH(int, top);
        QFETCH(QList<int>, x);
        QFETCH(int, y);
        const CHarvoldDlg::Layout layout = CHarvoldDlg::ComputeLayout(client, button, border);
        QCOMPARE(layout.display, QRect(0, 0, client.width(), top));
        QCOMPARE(layout.panel, QRect(0, top, client.width(), client.height() - top));
        for (int i = 0; i < CHarvoldDlg::kButtonCount; ++i) {
            QCOMPARE(layout.buttons[static_cast<size_t>(i)],
                     QRect(x[i], y, button.width(), button.height()));
        }
    }

    // At the minimum size the seven buttons keep their gaps and the display its minimum.
    void minimumSizeKeepsTheButtonsApart_data() {
        QTest::addColumn<QSize>("button");
        QTest::addColumn<int>("border");
        QTest::newRow("scale 1") << QSize(75, 30) << 2;
        QTest::newRow("scale 2") << QSize(150, 60) << 4;
        QTest::newRow("odd sizes") << QSize(61, 23) << 3;
    }
    void minimumSizeKeepsTheButtonsApart() {
        QFETCH(QSize, button);
        QFETCH(int, border);
        const QSize display(400, 240);
        const int menu = 25;
        const QSize minimum = CHarvoldDlg::MinimumSize(button, border, display, menu);
        const CHarvoldDlg::Layout layout = CHarvoldDlg::ComputeLayout(
            QSize(minimum.width(), minimum.height() - menu), button, border);
        for (int i = 0; i + 1 < CHarvoldDlg::kButtonCount; ++i) {
            const QRect left = layout.buttons[static_cast<size_t>(i)];
            const QRect right = layout.buttons[static_cast<size_t>(i + 1)];
            QVERIFY2(right.left() - left.right() - 1 >= 10, qPrintable(QString::number(i)));
        }
        QVERIFY(layout.buttons.back().right() < minimum.width());
        QVERIFY(layout.display.height() >= display.height());
        QVERIFY(layout.display.width() >= display.width());
    }

    void windowFollowsTheLayoutAndKeepsItsMinimumSize() {
        WriteSettings("LastInstrument=2\r\n");
        CHarvoldDlg window(iniPath_.toStdString());
        window.Initialise();
        window.resize(900, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize button = window.Button(Ids::kTransferButton)->size();
        const int displayTop = window.Display()->geometry().top();
        const QFrame* panel = window.findChild<QFrame*>(QStringLiteral("buttonPanel"));
        const int border = panel->height() - panel->contentsRect().height();
        QCOMPARE(window.minimumSize(),
                 CHarvoldDlg::MinimumSize(button, border, window.Display()->minimumSizeHint(),
                                          displayTop));

        const QStringList texts = {QStringLiteral("Tr&ansfer"), QStringLiteral("Lo&g"),
                                   QStringLiteral("&Stop"),     QStringLiteral("&Record"),
                                   QStringLiteral("&Pause"),    QStringLiteral("C&omment"),
                                   QStringLiteral("Help")};
        const int ids[] = {Ids::kTransferButton, Ids::kLogButton,   Ids::kStopButton,
                           Ids::kRecordButton,   Ids::kPauseButton, Ids::kCommentButton,
                           Ids::kHelpButton};
        const CHarvoldDlg::Layout layout = CHarvoldDlg::ComputeLayout(
            QSize(window.width(), window.height() - displayTop), button, border);
        for (int i = 0; i < CHarvoldDlg::kButtonCount; ++i) {
            const QPushButton* shown = window.Button(ids[i]);
            QCOMPARE(shown->text(), texts[i]);
            QCOMPARE(shown->geometry(),
                     layout.buttons[static_cast<size_t>(i)].translated(0, displayTop));
        }
        QCOMPARE(window.Display()->geometry(), layout.display.translated(0, displayTop));
    }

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
        AnswerNextModal([&](QWidget* modal) {
            seen << QString::fromLatin1(modal->metaObject()->className());
            if (pick) {
                modal->findChild<QComboBox*>(QStringLiteral("instruments"))
                    ->setCurrentIndex(ToInt(kWid7));
                Click(modal, "ok");
            } else {
                QTest::keyClick(modal, Qt::Key_Escape);
            }
            AnswerNextModal([&](QWidget* preferences) {
                seen << QString::fromLatin1(preferences->metaObject()->className())
                     << preferences->windowTitle();
                fileWhenPreferencesShown = ReadFile(iniPath_);
                Click(preferences, "ok");
            });
        });
        CHarvoldDlg window(iniPath_.toStdString());
        window.Initialise();

        const QString name = QString::fromStdString(InstrumentName(instrument));
        QCOMPARE(seen, (QStringList{QStringLiteral("harvold::CSelectInstrumentDlg"),
                                    QStringLiteral("harvold::CPreferencesDlg"),
                                    QStringLiteral("Preferences for ") + name}));
        QVERIFY(fileWhenPreferencesShown.find("LastInstrument=" + std::to_string(number)) !=
                std::string::npos);
        QCOMPARE(window.Engine().State().instrument, instrument);
        QCOMPARE(window.Button(Ids::kTransferButton)->isEnabled(), true);
        QCOMPARE(window.Button(Ids::kLogButton)->isEnabled(), instrument != kKolva3);
    }

    // Started on a data file: the file is shown at once, and the questions
    // come with the first thing that needs an instrument.
    void firstRunOnADataFilePutsTheQuestionsOff() {
        CHarvoldDlg window(iniPath_.toStdString());
        window.Initialise(CHarvoldDlg::FirstRunQuestions::AskBeforeFirstUse);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!QFile::exists(iniPath_));
        QVERIFY(window.OpenDataFile(HARVOLD_TEST_DATA_DIR "/datafile/lun3_log.dat"));

        QStringList seen;
        AnswerNextModal([&](QWidget* modal) {
            seen << QString::fromLatin1(modal->metaObject()->className());
            modal->findChild<QComboBox*>(QStringLiteral("instruments"))
                ->setCurrentIndex(ToInt(kWid7));
            Click(modal, "ok");
            AnswerNextModal([&](QWidget* preferences) {
                seen << QString::fromLatin1(preferences->metaObject()->className());
                Click(preferences, "ok");
            });
        });
        window.Action(Ids::kPreferencesItem)->trigger();
        QCOMPARE(seen, (QStringList{QStringLiteral("harvold::CSelectInstrumentDlg"),
                                    QStringLiteral("harvold::CPreferencesDlg")}));
        QVERIFY(ReadFile(iniPath_).find("LastInstrument=2") != std::string::npos);
        QCOMPARE(window.Engine().State().instrument, kWid7);
    }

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
        WriteSettings("LastInstrument=2\r\nSaveOrgFile=1\r\n");
        StartSim(QStringList{"--model", "WID-7", "--fast"} + simulator);
        ScriptedUser user;
        CHarvoldDlg window(iniPath_.toStdString());
        window.Initialise();
        std::vector<SaveFileRequest> asked;
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        window.SetSaveFileChooser(
            [&](const SaveFileRequest& request) -> std::optional<std::string> {
                asked.push_back(request);
                if (request.defaultExtension == "dat") {
                    return dir_.filePath(name).toStdString();
                }
                return request.initialDirectory + request.initialName;
            });
        window.show();

        window.Button(Ids::kTransferButton)->click();
        // Controls while the transfer runs: nothing processed the data yet.
        COMPARE_ENABLED(window, {{Ids::kTransferButton, false},
                                 {Ids::kLogButton, false},
                                 {Ids::kStopButton, true},
                                 {Ids::kTransferStartItem, false},
                                 {Ids::kTransferStopItem, true},
                                 {Ids::kLogStopItem, false},
                                 {Ids::kPreferencesItem, false},
                                 {Ids::kCaptureItem, false}});
        QTRY_VERIFY_WITH_TIMEOUT(window.Engine().LastEnd().has_value(), 20000);

        QCOMPARE(asked.size(), size_t{2});
        QCOMPARE(asked[0].title, std::string("Save dat file as..."));
        QCOMPARE(asked[1].title, std::string("Save org file as..."));
        QCOMPARE(QString::fromStdString(asked[1].initialDirectory), dir_.path() + u'/');
        QCOMPARE(QString::fromStdString(asked[1].initialName), name);

        const std::string dat = ReadFile(dir_.filePath(name + QStringLiteral(".dat")));
        const std::vector<std::string> raw =
            test::SplitLines(ReadFile(dir_.filePath(name + QStringLiteral(".org"))));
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
        QCOMPARE(window.Display()->Model().PanelText(),
                 PanelMessage((message + written).toStdString()));
        QVERIFY(user.requests.empty());
        COMPARE_ENABLED(window, {{Ids::kTransferButton, true},
                                 {Ids::kLogButton, true},
                                 {Ids::kStopButton, false},
                                 {Ids::kTransferStopItem, false},
                                 {Ids::kPreferencesItem, true},
                                 {Ids::kCaptureItem, true}});
    }

    void closingWhileTheReaderWaitsEndsTheTransfer() {
        WriteSettings("LastInstrument=2\r\n");
        StartSim({"--model", "WID-7", "--dump", "50", "--fast"});
        ScriptedUser user(QMessageBox::Yes);
        CHarvoldDlg window(iniPath_.toStdString());
        window.Initialise();
        window.SetSaveFileChooser([&](const SaveFileRequest&) -> std::optional<std::string> {
            return dir_.filePath(QStringLiteral("closed")).toStdString();
        });
        window.show();
        QSignalSpy finished(&window, &QDialog::finished);

        window.Button(Ids::kTransferButton)->click();
        // No event is processed meanwhile, so the reader comes to wait with its
        // first chunk; the close must not deadlock on it.
        const QDeadlineTimer deadline(20000);
        while (!window.SerialChunkPending() && !deadline.hasExpired()) {
            QThread::msleep(5);
        }
        QVERIFY(window.SerialChunkPending());
        window.close();

        QCOMPARE(user.requests.size(), size_t{1});
        QCOMPARE(user.requests[0].text, QStringLiteral("Cancel Transfer?"));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!window.Engine().Connected());
        const std::vector<std::string> lines =
            test::SplitLines(ReadFile(dir_.filePath(QStringLiteral("closed.dat"))));
        QVERIFY(!lines.empty());
        QCOMPARE(lines.back(), std::string(";Received 0 record(s)"));
    }

    void captureAsksOnceToStopAndKeepsEveryByte() {
        WriteSettings("LastInstrument=2\r\n");
        StartSim({"--model", "WID-7", "--dump", "50"});
        ScriptedUser user(QMessageBox::Yes);
        CHarvoldDlg window(iniPath_.toStdString());
        window.Initialise();
        window.SetSaveFileChooser([&](const SaveFileRequest& request)
                                      -> std::optional<std::string> {
            return dir_.filePath(QString::fromStdString(request.defaultExtension)).toStdString();
        });
        window.show();

        window.Action(Ids::kCaptureItem)->trigger();
        auto* capture = window.findChild<CCaptureDlg*>();
        QVERIFY(capture != nullptr && capture->isVisible());
        QVERIFY(window.Engine().Capturing());
        COMPARE_ENABLED(
            window,
            {{Ids::kTransferButton, false}, {Ids::kLogButton, false}, {Ids::kCaptureItem, false}});
        QTRY_VERIFY_WITH_TIMEOUT(
            capture->findChild<QLabel*>(QStringLiteral("totalBytes"))->text() !=
                QStringLiteral("0"),
            10000);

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
        COMPARE_ENABLED(window, {{Ids::kTransferButton, true}, {Ids::kCaptureItem, true}});
    }

    void manualLogWithRecordPauseCommentAndStop() {
        WriteSettings("LastInstrument=2\r\n");
        StartSim({"--model", "WID-7", "--live", "--every", "0.05", "--no-status", "--fast"});
        ScriptedUser user(QMessageBox::No);
        FakeClock clock(kStart);
        CHarvoldDlg window(iniPath_.toStdString(), &clock);
        window.Initialise();
        window.SetSaveFileChooser([&](const SaveFileRequest&) -> std::optional<std::string> {
            return dir_.filePath(QStringLiteral("log")).toStdString();
        });
        window.show();
        QSignalSpy finished(&window, &QDialog::finished);

        AnswerNextModal([](QWidget* modal) {
            QVERIFY(qobject_cast<CLogOptionDlg*>(modal) != nullptr);
            Click(modal, "manualLogging");
        });
        window.Button(Ids::kLogButton)->click();
        COMPARE_ENABLED(window, {{Ids::kLogButton, false},
                                 {Ids::kStopButton, true},
                                 {Ids::kRecordButton, false},
                                 {Ids::kPauseButton, true},
                                 {Ids::kCommentButton, true},
                                 {Ids::kLogStopItem, true},
                                 {Ids::kTransferStopItem, false}});
        QCOMPARE(window.Button(Ids::kPauseButton)->text(), QStringLiteral("&Pause"));

        // Record is offered once a record has arrived; a press keeps the next one.
        QPushButton* record = window.Button(Ids::kRecordButton);
        QTRY_VERIFY_WITH_TIMEOUT(record->isEnabled(), 10000);
        record->click();
        QVERIFY(!record->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(window.Engine().State().recordCount, 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(record->isEnabled(), 10000);

        QPushButton* pause = window.Button(Ids::kPauseButton);
        pause->click();
        QCOMPARE(pause->text(), QStringLiteral("R&esume"));
        QVERIFY(!record->isEnabled());
        QCOMPARE(window.Display()->Model().StatusText(), std::string("Paused.."));
        pause->click();
        QCOMPARE(pause->text(), QStringLiteral("&Pause"));
        QVERIFY(record->isEnabled());

        AnswerNextModal([](QWidget* modal) {
            QVERIFY(qobject_cast<CCommentDlg*>(modal) != nullptr);
            modal->findChild<QPlainTextEdit*>(QStringLiteral("comment"))
                ->setPlainText(QStringLiteral("Leaf 3\nshaded\tside"));
            Click(modal, "ok");
        });
        window.Button(Ids::kCommentButton)->click();

        // Closing asks first; No keeps the log running.
        window.close();
        QCOMPARE(user.requests.size(), size_t{1});
        QCOMPARE(user.requests[0].text, QStringLiteral("Stop Logging?"));
        QCOMPARE(user.requests[0].icon, QMessageBox::Question);
        // Enter must not end an overnight log.
        QCOMPARE(user.requests[0].defaultButton, QMessageBox::No);
        QVERIFY(window.Engine().ConnectionRunning());
        QVERIFY(window.isVisible());

        window.Button(Ids::kStopButton)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.Engine().ConnectionRunning(), 10000);
        QCOMPARE(window.Display()->Model().PanelText(),
                 PanelMessage("Logging WID-7 Data Completed\r\n\r\n1 Record(s) Logged\r\n\r\n"
                              "Written to:\r\n" +
                              dir_.filePath(QStringLiteral("log.dat")).toStdString()));
        const std::vector<std::string> lines =
            test::SplitLines(ReadFile(dir_.filePath(QStringLiteral("log.dat"))));
        QCOMPARE(lines.size(), size_t{3 + 1 + 1 + 1});
        QCOMPARE(lines[0], std::string(";Logged WID-7 Data"));
        QCOMPARE(lines[4], std::string(";Comment=15/06/2026 09:30:00\tLeaf 3\\nshaded\\tside"));
        QCOMPARE(lines[5], std::string(";Logging Stopped after 1 record(s)"));
        COMPARE_ENABLED(window, {{Ids::kLogButton, true},
                                 {Ids::kStopButton, false},
                                 {Ids::kRecordButton, false},
                                 {Ids::kPauseButton, false},
                                 {Ids::kCommentButton, false},
                                 {Ids::kLogStopItem, false}});
        QCOMPARE(finished.count(), 0);
    }

    void enterAndEscapeNeverCloseTheWindow() {
        WriteSettings("LastInstrument=2\r\n");
        CHarvoldDlg window(iniPath_.toStdString());
        window.Initialise();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy finished(&window, &QDialog::finished);
        window.Button(Ids::kStopButton)->setFocus();
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(&window, key);
        }
        QVERIFY(window.isVisible());
        QCOMPARE(finished.count(), 0);

        QTest::keyClick(&window, Qt::Key_F1);
        CHelpViewer* help = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* viewer = qobject_cast<CHelpViewer*>(top); viewer && viewer->isVisible()) {
                help = viewer;
            }
        }
        QVERIFY(help != nullptr);
        CHelpViewer mainTopic;
        QVERIFY(mainTopic.OpenTopic(CHelpViewer::kMainWindowTopic));
        QCOMPARE(help->CurrentPage(), mainTopic.CurrentPage());
        help->close();

        // The About item, then File > Exit, which ends the window when idle.
        QString about;
        AnswerNextModal([&](QWidget* modal) {
            about = modal->windowTitle();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        window.Action(Ids::kAboutItem)->trigger();
        QCOMPARE(about, QStringLiteral("About Veltrana Harvold"));
        window.Action(Ids::kExitItem)->trigger();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!window.isVisible());
    }

  private:
    void WriteSettings(const std::string& programSection) {
        QFile file(iniPath_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::string text = "[HARVOLD]\r\n" + programSection + "[PORTS]\r\nCom1=" +
                                 dir_.filePath(QStringLiteral("pty")).toStdString() + "\r\n";
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    void StartSim(const QStringList& args) {
        sim_ = std::make_unique<QProcess>();
        sim_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim_->start(
            QStringLiteral(HARVOLD_BINARY_DIR "/harvold-sim"),
            args + QStringList{QStringLiteral("--link"), dir_.filePath(QStringLiteral("pty"))});
        QVERIFY(sim_->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir_.filePath(QStringLiteral("pty"))), 5000);
    }

    QTemporaryDir dir_;
    QString iniPath_;
    std::unique_ptr<QProcess> sim_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
