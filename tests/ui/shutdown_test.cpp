// The desktop program told to end while it logs: by a signal, or by losing its
// display. The Log must end as Stop ends it, with its last line, before the
// process goes. Each case runs the real program on a simulated instrument.

#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <string>

#include "support/simulator.h"
#include "support/text_files.h"

using namespace harvold;

class ShutdownTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        temp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(temp_->isValid());
        const std::string ini =
            "[HARVOLD]\r\nLastInstrument=2\r\nSaveOrgFile=0\r\n[PORTS]\r\nCom1=" +
            Path("pty").toStdString() + "\r\n";
        QVERIFY(test::WriteFile(Path("Harvold.ini").toStdString(), ini));
        sim_ = std::make_unique<test::Simulator>(
            QStringList{"--model", "WID-7", "--live", "--every", "0.05", "--no-status", "--fast"},
            Path("pty"));
        QVERIFY(sim_->Ready());
    }

    void cleanup() {
        for (std::unique_ptr<QProcess>* process : {&program_, &display_}) {
            if (*process) {
                (*process)->kill();
                (*process)->waitForFinished();
                process->reset();
            }
        }
        sim_.reset();
        temp_.reset();
    }

    void signalEndsTheLogWithItsTrailer_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP (the session ended)") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void signalEndsTheLogWithItsTrailer() {
        QFETCH(int, signal);
        StartLogging(QStringLiteral("offscreen"), QString());
        ::kill(static_cast<pid_t>(program_->processId()), signal);
        QVERIFY2(program_->waitForFinished(20000), "harvold did not end");
        QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program_->exitCode(), 0);
        ExpectTrailer();
        // The window's size and place are kept as on a close.
        QVERIFY(QFile::exists(Path("state") + QStringLiteral("/harvold/window.ini")));
    }

    // The X server goes away under a running Log (a crashed session, a closed
    // remote display): the toolkit ends the program, and the Log ends first.
    void lostDisplayEndsTheLogWithItsTrailer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            QSKIP("Xvfb is not installed");
        }
        display_ = std::make_unique<QProcess>();
        const QString number =
            QStringLiteral(":%1").arg(90 + QCoreApplication::applicationPid() % 800);
        display_->start(xvfb, {number, "-nolisten", "tcp", "-displayfd", "1"});
        QVERIFY(display_->waitForStarted());
        // Xvfb writes its display number once it accepts connections.
        QTRY_VERIFY_WITH_TIMEOUT(display_->canReadLine(), 10000);
        StartLogging(QStringLiteral("xcb"), number);
        display_->kill();
        display_->waitForFinished();
        QVERIFY2(program_->waitForFinished(20000), "harvold did not end");
        ExpectTrailer();
    }

  private:
    QString Path(const char* name) const { return temp_->filePath(QString::fromLatin1(name)); }

    // Starts the program logging every record into log.dat and waits for records.
    void StartLogging(const QString& platform, const QString& display) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty()) {
            environment.insert(QStringLiteral("DISPLAY"), display);
        }
        environment.insert(QStringLiteral("HARVOLD_INI"), Path("Harvold.ini"));
        // The window's place is kept here, not in the user's home.
        environment.insert(QStringLiteral("XDG_STATE_HOME"), Path("state"));
        environment.insert(QStringLiteral("HARVOLD_DEMO_AUTOSTART"),
                           QStringLiteral("all:") + Path("log.dat"));
        program_ = std::make_unique<QProcess>();
        program_->setProcessEnvironment(environment);
        program_->setProcessChannelMode(QProcess::ForwardedChannels);
        program_->start(QStringLiteral(HARVOLD_BINARY_DIR "/harvold"), QStringList{});
        QVERIFY(program_->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(test::RecordLines(Path("log.dat").toStdString()) >= 3, 20000);
    }

    void ExpectTrailer() {
        const std::string path = Path("log.dat").toStdString();
        const std::string data = test::ReadFile(path);
        const std::string trailer =
            ";Logging Stopped after " + std::to_string(test::RecordLines(path)) + " record(s)\r\n";
        QVERIFY2(data.ends_with(trailer),
                 data.substr(data.size() - std::min<size_t>(200, data.size())).c_str());
    }

    std::unique_ptr<QTemporaryDir> temp_;
    std::unique_ptr<test::Simulator> sim_;
    std::unique_ptr<QProcess> display_;
    std::unique_ptr<QProcess> program_;
};

QTEST_GUILESS_MAIN(ShutdownTest)
#include "shutdown_test.moc"
