#pragma once

// harvold-sim for the window tests, on a pseudo-terminal whose link the
// program under test opens as its port.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QtTest>

namespace harvold::test {

class Simulator {
  public:
    // Starts the simulator with `args`, its terminal linked at `link`, and
    // waits for the link. The limit only bounds a hang.
    Simulator(const QStringList& args, const QString& link) : link_(link) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(HARVOLD_BINARY_DIR "/harvold-sim"),
                       args + QStringList{QStringLiteral("--link"), link_});
        ready_ =
            process_.waitForStarted() &&
            QTest::qWaitFor(
                [this] { return QFile::exists(link_) || process_.state() == QProcess::NotRunning; },
                60000) &&
            QFile::exists(link_);
    }
    ~Simulator() {
        process_.kill();
        process_.waitForFinished();
        QFile::remove(link_);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // False when the simulator did not start or ended before its link was there.
    bool Ready() const { return ready_; }

  private:
    QString link_;
    QProcess process_;
    bool ready_ = false;
};

}  // namespace harvold::test
