// The main window with "Resume logging when the instrument comes back" on,
// over harvold-sim whose adapter is unplugged: the status line tells of the
// wait, and the Log goes on when the adapter is back or ends on Stop.

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graph/status_text.h"
#include "support/scripted_user.h"
#include "support/simulator.h"
#include "support/text_files.h"
#include "ui/chart_view.h"
#include "ui/command_lookup.h"
#include "ui/main_window.h"
#include "ui/preferences_dialog.h"

using namespace harvold;

namespace {

// The fake clock starts at this time in each test, and both Log comments and the waiting text
// carry its 09:30:00, so the test can compare exact strings.
const LocalDateTime kStart{2026, 6, 15, 9, 30, 0, 0};
// The status line expected while the engine waits; the chart panel is expected to show the same
// text, wrapped by PanelMessage.
constexpr const char* kWaiting =
    "Waiting for the instrument on Com 1 (connection lost at 09:30:00)...";

}  // namespace

// Each test runs a WID-7 simulator on a pseudo-terminal in the temporary directory and a
// MainWindow whose settings point Com1 at it; the window is a local of the test, while the
// simulator is a member that cleanup drops.
class ReconnectTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before every test and rewrites the settings file, so each test starts with
    // ResumeLogging on whatever the previous test saved.
    void init() {
        QVERIFY(dir_.isValid());
        iniPath_ = dir_.filePath(QStringLiteral("Harvold.ini"));
        QFile file(iniPath_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Com1 names the pty path in the temporary directory, the same path StartSim hands to the
        // simulator; lines end in CR LF.
        const std::string text =
            "[HARVOLD]\r\nLastInstrument=2\r\nResumeLogging=1\r\n[PORTS]\r\nCom1=" +
            dir_.filePath(QStringLiteral("pty")).toStdString() + "\r\n";
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    // The window was a local of the test and is already gone; dropping the simulator here closes
    // its port before the next test makes a new one on the same path.
    void cleanup() { sim_.reset(); }

    void logGoesOnWhenTheAdapterIsBack() {
        // The fault options follow the base simulator arguments; the test expects at least five
        // records before the wait starts and at least five more after it ends.
        StartSim({"--fault", "replug", "--fault-after", "5", "--replug-after", "1"});
        FakeClock clock(kStart);
        MainWindow window(iniPath_.toStdString(), &clock);
        StartLog(window);

        // Waits up to 20 s of real time for the engine to notice the loss; QTRY keeps the event
        // loop turning meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(window.Engine().State().waitingForDevice, 20000);
        QCOMPARE(window.Display()->Model().StatusText(), std::string(kWaiting));
        // The title and the chart say it too, not only the status line.
        QVERIFY2(window.windowTitle().startsWith(
                     QStringLiteral("Waiting for WID-7 on Com 1, logging to log.dat")),
                 qPrintable(window.windowTitle()));
        QVERIFY(window.Display()->Model().TextPanelShown());
        QCOMPARE(window.Display()->Model().PanelText(), PanelMessage(kWaiting));
        // Still a running Log: Stop is offered, Log and Preferences are not.
        QVERIFY(CommandButton(window, "stop")->isEnabled());
        QVERIFY(!CommandButton(window, "log")->isEnabled());
        // Records logged before the loss; the later check asks for five more on top of this count,
        // so resumed records must add to it.
        const int before = window.Engine().State().recordCount;
        QVERIFY(before >= 5);

        QTRY_VERIFY_WITH_TIMEOUT(!window.Engine().State().waitingForDevice, 20000);
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("Logging WID-7 to log.dat")));
        QVERIFY(!window.Display()->Model().TextPanelShown());
        QTRY_VERIFY_WITH_TIMEOUT(window.Engine().State().recordCount >= before + 5, 20000);
        CommandButton(window, "stop")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.Engine().ConnectionRunning(), 10000);

        const std::vector<std::string> lines = test::SplitLines(
            test::ReadFile(dir_.filePath(QStringLiteral("log.dat")).toStdString()));
        // The two comment lines must be next to each other: nothing is written to the Log during
        // the wait, and both carry the fake clock's time.
        const auto lost = std::find(lines.begin(), lines.end(),
                                    std::string(";Comment=15/06/2026 09:30:00\tConnection lost"));
        QVERIFY(lost != lines.end());
        QCOMPARE(*(lost + 1), std::string(";Comment=15/06/2026 09:30:00\tConnection resumed"));
        // Read after Stop, so the trailer's count must equal the engine's final total.
        const int records = window.Engine().State().recordCount;
        QCOMPARE(lines.back(), ";Logging Stopped after " + std::to_string(records) + " record(s)");
        QVERIFY(window.Engine().LastEnd()->succeeded);
    }

    // Here the adapter never comes back, and Stop during the wait must still close the Log
    // normally.
    void stopWhileWaitingEndsTheLogWithItsTrailer() {
        StartSim({"--fault", "unplug", "--fault-after", "3"});
        FakeClock clock(kStart);
        MainWindow window(iniPath_.toStdString(), &clock);
        StartLog(window);
        QTRY_VERIFY_WITH_TIMEOUT(window.Engine().State().waitingForDevice, 20000);
        QCOMPARE(window.Display()->Model().StatusText(), std::string(kWaiting));

        CommandButton(window, "stop")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.Engine().ConnectionRunning(), 10000);
        QVERIFY(!window.Engine().Connected());
        // The completion panel counts the three records logged before the fault.
        QCOMPARE(window.Display()->Model().PanelText(),
                 PanelMessage("Logging WID-7 Data Completed\r\n\r\n3 Record(s) Logged\r\n\r\n"
                              "Written to:\r\n" +
                              dir_.filePath(QStringLiteral("log.dat")).toStdString()));
        const std::vector<std::string> lines = test::SplitLines(
            test::ReadFile(dir_.filePath(QStringLiteral("log.dat")).toStdString()));
        QVERIFY(lines.size() >= 2);
        // The loss comment is the line just before the trailer, so nothing is written between the
        // wait and Stop.
        QCOMPARE(lines[lines.size() - 2],
                 std::string(";Comment=15/06/2026 09:30:00\tConnection lost"));
        QCOMPARE(lines.back(), std::string(";Logging Stopped after 3 record(s)"));
        // Log is enabled again once the engine is idle.
        QVERIFY(CommandButton(window, "log")->isEnabled());
    }

    // init writes ResumeLogging=1 only before the loop, so each pass sees what the previous pass
    // saved: the first finds the box checked and unchecks it, the second finds it unchecked and
    // checks it.
    void preferencesCheckBoxKeepsTheSetting() {
        for (const bool on : {false, true}) {
            PreferenceSettings settings;
            settings.iniPath = iniPath_.toStdString();
            PreferencesDialog dialog(settings);
            auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("resumeLogging"));
            QVERIFY(box != nullptr);
            QCOMPARE(box->text(), QStringLiteral("Resume logging when the instrument comes back"));
            QCOMPARE(box->isChecked(), !on);
            box->click();
            dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // Only the exact line with CR LF counts as on; any other value or a missing key counts
            // as off.
            QCOMPARE(test::ReadFile(iniPath_.toStdString()).find("ResumeLogging=1\r\n") !=
                         std::string::npos,
                     on);
        }
    }

  private:
    // The base arguments ask for a live WID-7 with fast records; the fault list comes after them.
    void StartSim(const QStringList& fault) {
        sim_ = std::make_unique<test::Simulator>(
            QStringList{"--model", "WID-7", "--live", "--every", "0.05", "--no-status", "--fast"} +
                fault,
            dir_.filePath(QStringLiteral("pty")));
        // The simulator must be ready before any window opens the port.
        QVERIFY(sim_->Ready());
    }

    // The save chooser and the modal answer must be in place before Log is clicked, because the
    // click asks for both.
    void StartLog(MainWindow& window) {
        window.Initialise();
        // Returns a path with no extension; the tests then read log.dat.
        window.SetSaveFileChooser([&](const SaveFileRequest&) -> std::optional<std::string> {
            return dir_.filePath(QStringLiteral("log")).toStdString();
        });
        window.show();
        // Registered before the click, so the modal that Log brings up gets captureAll pressed.
        test::AnswerModal([](QWidget* modal) {
            modal->findChild<QPushButton*>(QStringLiteral("captureAll"))->click();
        });
        CommandButton(window, "log")->click();
        // Checked at once with no wait, because the connection starts within the click.
        QVERIFY(window.Engine().ConnectionRunning());
    }

    QTemporaryDir dir_;
    QString iniPath_;
    std::unique_ptr<test::Simulator> sim_;
};

// QTEST_MAIN creates the application that the widgets need and runs each private slot as a test,
// with init before it and cleanup after it.
QTEST_MAIN(ReconnectTest)
#include "reconnect_test.moc"
