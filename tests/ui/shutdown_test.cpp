// The desktop program told to end while it logs: by a signal, or by losing its
// display. The Log must end as Stop ends it, with its last line, before the
// process goes. Each case runs the real program on a simulated instrument.

#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lines of records (not comments) in a data file.
int RecordLines(const QByteArray& data) {
    int records = 0;
    for (const QByteArray& line : data.split('\n')) {
        if (!line.isEmpty() && !line.startsWith(';')) {
            ++records;
        }
    }
    return records;
}

}  // namespace

class ShutdownTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        temp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(temp_->isValid());
        const std::string ini =
            "[HARVOLD]\r\nLastInstrument=2\r\nSaveOrgFile=0\r\n[PORTS]\r\nCom1=" +
            Path("pty").toStdString() + "\r\n";
        QFile file(Path("Harvold.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini.data(), static_cast<qint64>(ini.size()));
        file.close();
        sim_ = std::make_unique<QProcess>();
        sim_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim_->start(QStringLiteral(HARVOLD_BINARY_DIR "/harvold-sim"),
                    {"--model", "WID-7", "--live", "--every", "0.05", "--no-status", "--fast",
                     "--link", Path("pty")});
        QVERIFY(sim_->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path("pty")), 5000);
    }

    void cleanup() {
        for (std::unique_ptr<QProcess>* process : {&program_, &display_, &sim_}) {
            if (*process) {
                (*process)->kill();
                (*process)->waitForFinished();
                process->reset();
            }
        }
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
        QTRY_VERIFY_WITH_TIMEOUT(RecordLines(ReadAll(Path("log.dat"))) >= 3, 20000);
    }

    void ExpectTrailer() {
        const QByteArray data = ReadAll(Path("log.dat"));
        const QByteArray trailer =
            ";Logging Stopped after " + QByteArray::number(RecordLines(data)) + " record(s)\r\n";
        QVERIFY2(data.endsWith(trailer), data.right(200).constData());
    }

    std::unique_ptr<QTemporaryDir> temp_;
    std::unique_ptr<QProcess> sim_;
    std::unique_ptr<QProcess> display_;
    std::unique_ptr<QProcess> program_;
};

QTEST_GUILESS_MAIN(ShutdownTest)
#include "shutdown_test.moc"
