// Drives the main window offscreen through a capture-all Log, for
// bench/soak.sh: the settings file (which maps COM 1 to the simulator's
// terminal) and the data file come from the command line, the questions are
// answered in the user's place, and SIGTERM stops the Log with the Stop button
// (its trailer written) and ends the program.

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <optional>
#include <string>

#include "ui/main_window.h"
#include "ui/message_box.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_soak_driver SETTINGS.INI OUTPUT\n");
        return 2;
    }
    const std::string iniPath = argv[1];
    const std::string output = argv[2];
    // Before any thread starts, so that only the notifier below sees them.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    const int stopFd = signalfd(-1, &stopping, SFD_CLOEXEC | SFD_NONBLOCK);
    if (stopFd < 0) {
        std::perror("window_soak_driver: signalfd");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Every box is answered Yes (or OK) and told on stderr.
    harvold::SetMessageBoxHook([](const harvold::MessageBoxRequest& request) {
        std::fprintf(stderr, "%s\n", request.text.toLocal8Bit().constData());
        return (request.buttons & QMessageBox::Yes) != 0 ? QMessageBox::Yes : QMessageBox::Ok;
    });
    harvold::MainWindow window(iniPath);
    window.Initialise();
    window.SetSaveFileChooser(
        [&](const harvold::SaveFileRequest&) -> std::optional<std::string> { return output; });
    window.show();
    window.StartLogWith(harvold::LoggingOption::CaptureAll);
    if (!window.Engine().ConnectionRunning()) {
        std::fprintf(stderr, "window_soak_driver: the Log did not start\n");
        return 1;
    }

    QSocketNotifier notifier(stopFd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        signalfd_siginfo info{};
        while (::read(stopFd, &info, sizeof info) > 0) {
        }
        window.findChild<QToolButton*>(QStringLiteral("stop"))->click();
    });
    // The Log may also end by itself (the instrument gone): then so does the program.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!window.Engine().ConnectionRunning()) {
            application.quit();
        }
    });
    watch.start(200);
    application.exec();
    const std::optional<harvold::ConnectionEnd>& end = window.Engine().LastEnd();
    return end && end->succeeded ? 0 : 1;
}
