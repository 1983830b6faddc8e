// What a user sees of an export and of a Log in the windows: the output named
// for what it holds, failures with their path and reason, and a title that
// says what is happening.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/scripted_user.h"
#include "support/simulator.h"
#include "ui/command_lookup.h"
#include "ui/export_dlg.h"
#include "ui/help_viewer.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

using namespace harvold;

namespace {

const char* const kWid7Fixture = HARVOLD_TEST_DATA_DIR "/export/wid7_transfer.dat";

}  // namespace

// Qt Test runs each private slot as a test, calling init before and cleanup after every one; temp_
// lives only between those two calls, and sim_ is set only by StartSim.
class MainWindowUxTest : public QObject {
    Q_OBJECT

  private slots:
    // Every test gets a fresh folder.
    void init() {
        // Held by pointer so cleanup can delete the folder at a chosen point, after the
        // permissions under it are restored.
        temp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir().isValid());
        // WriteSettings fills this file, and every dialog and window under test is built from this
        // path.
        iniPath_ = dir().filePath(QStringLiteral("Harvold.ini"));
    }

    void cleanup() {
        // The simulator is given the pty path inside this folder, so it is stopped before the
        // folder goes.
        sim_.reset();
        // Read-only folders must become writable again for the temporary dir to go.
        std::error_code ignored;
        // Only the top level is walked, where the tests make their read-only folders; the
        // error_code overloads keep a failure here from throwing.
        for (const auto& entry : std::filesystem::directory_iterator(dir().path().toStdString())) {
            // Symlinks are skipped because permissions follows a link by default and would change
            // its target instead.
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
                // Adding owner_all keeps the other bits, so an r-x folder becomes rwx.
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
            }
        }
        temp_.reset();
    }

    // The row names tie index 1 to a comma and 0 to a tab; the settings start at FieldSeparator=0
    // and ModifyFormat=1, and the third row clicks the checkbox once so the name stays .tab
    // although a comma is chosen.
    void exportNamesTheOutputForItsSeparator_data() {
        QTest::addColumn<bool>("changeFormat");
        QTest::addColumn<int>("fieldSeparator");
        QTest::addColumn<QString>("output");
        QTest::newRow("comma") << true << 1 << "run.csv";
        QTest::newRow("tab") << true << 0 << "run.tab";
        QTest::newRow("comma chosen, format unchanged") << false << 1 << "run.tab";
    }
    void exportNamesTheOutputForItsSeparator() {
        QFETCH(bool, changeFormat);
        QFETCH(int, fieldSeparator);
        QFETCH(QString, output);
        WriteSettings("[EXPORT]\r\nModifyFormat=1\r\nDecSep=1\r\nFieldSeparator=0\r\n");
        const QString source = dir().filePath(QStringLiteral("run.dat"));
        QVERIFY(QFile::copy(QString::fromLatin1(kWid7Fixture), source));
        ExportDialog dialog(kWid7, iniPath_.toStdString());
        QVERIFY(dialog.Initialise());
        // The chooser stands in for a file dialog and always hands back the copy in this test's
        // folder.
        dialog.SetDataFileChooser([&] { return std::optional(source.toStdString()); });

        auto* field = dialog.findChild<QComboBox*>(QStringLiteral("fieldSeparator"));
        field->setCurrentIndex(fieldSeparator);
        // setCurrentIndex does not emit activated, which Qt sends only on user interaction, so the
        // test emits it to get the dialog's response to a user's choice.
        emit field->activated(fieldSeparator);
        auto* change = dialog.findChild<QCheckBox*>(QStringLiteral("changeFileFormat"));
        if (!changeFormat) {
            change->click();
        }
        // Each message box request is recorded in user.requests with its text and icon, answered
        // with Yes.
        test::ScriptedUser user(QMessageBox::Yes);
        dialog.findChild<QAction*>(QStringLiteral("open"))->trigger();
        // Opening a valid data file asks the user nothing.
        QVERIFY(user.requests.empty());
        dialog.findChild<QPushButton*>(QStringLiteral("export"))->click();

        const QString path = dir().filePath(output);
        // The single question names the output quoted after a newline and followed by " ?", e.g.
        // "\n'<dir>/run.csv' ?".
        QCOMPARE(user.requests.size(), size_t{1});
        QVERIFY2(
            user.requests[0].text.contains(QStringLiteral("\n'") + path + QStringLiteral("' ?")),
            qPrintable(user.requests[0].text));
        QCOMPARE(user.requests[0].icon, QMessageBox::Question);
        // The export runs on its own thread; the window takes its end from a timer.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.findChild<QLabel*>(QStringLiteral("progress"))->text(),
                                  QStringLiteral("Exported 3 of 3 to ") + path, 30000);
        // Checked only after the label wait, since that wait is what covers the export thread
        // finishing.
        QCOMPARE(dialog.findChild<QProgressBar*>(QStringLiteral("progressBar"))->value(), 100);
        QVERIFY(QFile::exists(path));
    }

    void failedExportShowsThePathAndTheReason_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reason");
        // Permissions do not bind root; a folder in the output's place binds everyone.
        if (::geteuid() != 0) {
            QTest::newRow("read-only folder") << "readonly"
                                              << "Permission denied";
        }
        QTest::newRow("a folder in the output's place") << "blocked"
                                                        << "Is a directory";
    }
    void failedExportShowsThePathAndTheReason() {
        QFETCH(QString, folder);
        QFETCH(QString, reason);
        // With no [EXPORT] section the output is expected as run.tab.
        WriteSettings("");
        QVERIFY(QDir(dir().path()).mkdir(folder));
        const QString source = dir().filePath(folder + QStringLiteral("/run.dat"));
        // The source is copied in before the folder is made read-only, or the copy itself would
        // fail.
        QVERIFY(QFile::copy(QString::fromLatin1(kWid7Fixture), source));
        const QString output = dir().filePath(folder + QStringLiteral("/run.tab"));
        if (folder == QStringLiteral("blocked")) {
            // A directory already named run.tab stands where the output file must be created.
            QVERIFY(QDir(dir().path()).mkdir(folder + QStringLiteral("/run.tab")));
        } else {
            QVERIFY(
                QFile::setPermissions(dir().filePath(folder), QFile::ReadOwner | QFile::ExeOwner));
        }
        ExportDialog dialog(kWid7, iniPath_.toStdString());
        QVERIFY(dialog.Initialise());
        dialog.SetDataFileChooser([&] { return std::optional(source.toStdString()); });
        test::ScriptedUser user(QMessageBox::Yes);
        dialog.findChild<QAction*>(QStringLiteral("open"))->trigger();
        // The failure text is "Unable to write to\n'<path>'\n<reason>", e.g. ending in "Is a
        // directory".
        dialog.findChild<QPushButton*>(QStringLiteral("export"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            dialog.findChild<QLabel*>(QStringLiteral("progress"))->text(),
            QStringLiteral("Unable to write to\n'") + output + QStringLiteral("'\n") + reason,
            30000);
    }

    void exportRefusesAFileThatIsNotADataFile() {
        WriteSettings("");
        const QString notes = dir().filePath(QStringLiteral("notes.txt"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content does not matter; only the '*.dat' name is checked in the expected refusal.
        file.write("not data\r\n");
        file.close();
        ExportDialog dialog(kWid7, iniPath_.toStdString());
        QVERIFY(dialog.Initialise());
        dialog.SetDataFileChooser([&] { return std::optional(notes.toStdString()); });
        test::ScriptedUser user(QMessageBox::Yes);
        dialog.findChild<QAction*>(QStringLiteral("open"))->trigger();
        // The refusal goes to the progress label, not to a message box.
        QVERIFY(user.requests.empty());
        QCOMPARE(
            dialog.findChild<QLabel*>(QStringLiteral("progress"))->text(),
            QStringLiteral("Only data files named '*.dat' can be exported:\n'") + notes + u'\'');
    }

    void titleFollowsALog() {
        WriteSettings("");
        // The simulator serves the pty path that WriteSettings gives Com1.
        StartSim({"--model", "WID-7", "--live", "--every", "0.05", "--no-status", "--fast"});
        test::ScriptedUser user(QMessageBox::Yes);
        MainWindow window(iniPath_.toStdString());
        window.Initialise();
        // The chooser returns a name without extension; the title below expects run1.dat.
        window.SetSaveFileChooser([&](const SaveFileRequest&) -> std::optional<std::string> {
            return dir().filePath(QStringLiteral("run1")).toStdString();
        });
        window.show();
        // The title uses an em dash (U+2014) before the application name.
        const QString idle = QStringLiteral("WID-7 on Com 1 \u2014 Harvold");
        QCOMPARE(window.windowTitle(), idle);

        window.StartLogWith(LoggingOption::ManualLogging);
        QCOMPARE(window.windowTitle(), QStringLiteral("Logging WID-7 to run1.dat \u2014 Harvold"));
        // The spy waits for at least one record, up to 10 seconds, before closing is tried.
        QSignalSpy shown(&window, &MainWindow::recordShown);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);

        // Ctrl+Q asks as closing the window does; No keeps the log.
        {
            // The inner scope limits the No answer to this one key press.
            test::ScriptedUser keep(QMessageBox::No);
            window.activateWindow();
            // Shortcuts reach only an active window, so the key is sent after activation is
            // confirmed.
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            QCOMPARE(keep.requests.size(), size_t{1});
            QCOMPARE(keep.requests[0].text, QStringLiteral("Stop Logging?"));
        }
        // No must leave the connection running.
        QVERIFY(window.Engine().ConnectionRunning());
        CommandButton(window, "stop")->click();
        // Stopping is not immediate, so the idle title is checked only once the connection is
        // down.
        QTRY_VERIFY_WITH_TIMEOUT(!window.Engine().ConnectionRunning(), 10000);
        QCOMPARE(window.windowTitle(), idle);
    }

    void helpViewerGoesBackForwardAndHomeAndMarksSearchHits() {
        HelpViewer viewer;
        auto* back = viewer.findChild<QToolButton*>(QStringLiteral("back"));
        auto* forward = viewer.findChild<QToolButton*>(QStringLiteral("forward"));
        auto* home = viewer.findChild<QToolButton*>(QStringLiteral("home"));
        QVERIFY(back && forward && home);
        const QUrl index(QStringLiteral("qrc:/help/index.html"));
        const QUrl capture(QStringLiteral("qrc:/help/capture.html"));
        // Opening a topic adds it after the index page in history, so back is enabled and forward
        // is not.
        QVERIFY(viewer.OpenTopic(HelpTopic::Capture));
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());
        back->click();
        QCOMPARE(viewer.CurrentPage(), index);
        QVERIFY(forward->isEnabled());
        forward->click();
        QCOMPARE(viewer.CurrentPage(), capture);
        // Pages reached through history carry no search marks.
        QCOMPARE(viewer.HighlightCount(), 0);

        // A page opened from the search shows where the words are.
        const QStringList found = viewer.Search(QStringLiteral("bytes received"));
        QVERIFY(found.contains(QStringLiteral("Capturing raw data")));
        // indexOf returns qsizetype, hence the cast to int.
        viewer.OpenSearchResult(
            static_cast<int>(found.indexOf(QStringLiteral("Capturing raw data"))));
        QCOMPARE(viewer.CurrentPage(), capture);
        // At least two marks are required rather than an exact count.
        QVERIFY(viewer.HighlightCount() >= 2);
        home->click();
        QCOMPARE(viewer.CurrentPage(), index);
        // Home clears the marks left by the search.
        QCOMPARE(viewer.HighlightCount(), 0);
    }

    // Alt+H puts the cursor in the search box; parts of words are found, also
    // across a hyphen; Escape and Ctrl+W close the window.
    void helpSearchTakesTheKeysAndPartsOfWords() {
        const QKeySequence closers[] = {QKeySequence(Qt::Key_Escape),
                                        QKeySequence(Qt::CTRL | Qt::Key_W)};
        // Each key gets a fresh viewer, because the first close deletes the viewer.
        for (const QKeySequence& key : closers) {
            auto* viewer = new HelpViewer;
            // With WA_DeleteOnClose closing deletes the viewer, and the QPointer turns null then,
            // which the wait at the end checks.
            viewer->setAttribute(Qt::WA_DeleteOnClose);
            QPointer<HelpViewer> alive(viewer);
            viewer->show();
            QVERIFY(QTest::qWaitForWindowActive(viewer));
            QTest::keyClick(viewer, Qt::Key_H, Qt::AltModifier);
            auto* box = viewer->findChild<QLineEdit*>(QStringLiteral("searchText"));
            // Focus moves through the event loop, so the check retries.
            QTRY_COMPARE(QApplication::focusWidget(), box);
            // "overnig" is only the start of a word, testing partial matches.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("overnig"));
            QCOMPARE(box->text(), QStringLiteral("overnig"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            auto* results = viewer->findChild<QListWidget*>(QStringLiteral("searchResults"));
            QVERIFY(results->count() >= 1);
            // The first hit must be enabled so it can be opened.
            QVERIFY(results->item(0)->flags() & Qt::ItemIsEnabled);
            QVERIFY(viewer->Search(QStringLiteral("timestamp"))
                        .contains(QStringLiteral("Record, Pause and Comment")));
            QVERIFY(viewer->Search(QStringLiteral("adapter drop resum"))
                        .contains(QStringLiteral("Logging live data")));
            // A string found nowhere gives an empty list.
            QVERIFY(viewer->Search(QStringLiteral("zzqx")).isEmpty());
            QTest::keySequence(viewer, key);
            QTRY_VERIFY(alive.isNull());
        }
    }

  private:
    // Writes a CRLF settings file mapping Com1 to the pty path in this test's folder, then appends
    // the test's own sections.
    void WriteSettings(const std::string& more) {
        QFile file(iniPath_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::string text = "[HARVOLD]\r\nLastInstrument=2\r\n[PORTS]\r\nCom1=" +
                                 dir().filePath(QStringLiteral("pty")).toStdString() + "\r\n" +
                                 more;
        // The explicit size writes exactly the string's bytes.
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    void StartSim(const QStringList& args) {
        sim_ = std::make_unique<test::Simulator>(args, dir().filePath(QStringLiteral("pty")));
        QVERIFY(sim_->Ready());
    }

    // Dereferences temp_, so it is valid only between init and cleanup.
    const QTemporaryDir& dir() const { return *temp_; }

    std::unique_ptr<QTemporaryDir> temp_;
    QString iniPath_;
    // Null unless StartSim ran in this test.
    std::unique_ptr<test::Simulator> sim_;
};

// QTEST_MAIN builds the application object the widgets need, and the moc include supplies
// Q_OBJECT's code for a class defined in a .cpp.
QTEST_MAIN(MainWindowUxTest)
#include "main_window_ux_test.moc"
