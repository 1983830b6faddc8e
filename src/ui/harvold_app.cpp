#include "ui/harvold_app.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "common/file_io.h"
#include "settings/settings_location.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/window_state.h"

namespace harvold {
namespace {

constexpr int kDefaultScreenshotRecords = 30;
// Lets the chart's last repaint reach the window before it is grabbed.
constexpr int kScreenshotSettleMs = 300;

// The icon installed for the menu entry, in every size it is drawn at.
QIcon ApplicationIcon() {
    QIcon icon;
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString& name : folder.entryList({QStringLiteral("*.png")})) {
        icon.addFile(folder.filePath(name));
    }
    return icon;
}

// VmRSS of this process in kB; -1 when unknown.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Milliseconds since the kernel started this process (10 ms resolution);
// -1 when unknown.
double MillisecondsSinceProcessStart() {
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields are counted after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // Field 22 of the file is the start time; the name was field 2.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    timespec now{};
    if (field.empty() || clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return -1;
    }
    const double started = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - started) *
           1000.0;
}

// Reports the first paint of a window, then ends the program.
class StartupReporter : public QObject {
  public:
    StartupReporter(QWidget* window, std::chrono::steady_clock::time_point mainEntered)
        : QObject(window), mainEntered_(mainEntered) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            const double sinceMain = std::chrono::duration<double, std::milli>(
                                         std::chrono::steady_clock::now() - mainEntered_)
                                         .count();
            std::fprintf(stderr,
                         "startup: %.0f ms from process start, %.1f ms from main, %ld kB RSS\n",
                         MillisecondsSinceProcessStart(), sinceMain, ResidentKilobytes());
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::chrono::steady_clock::time_point mainEntered_;
    bool reported_ = false;
};

void SaveScreenshot(MainWindow& window, const QString& path) {
    QTimer::singleShot(kScreenshotSettleMs, &window, [&window, path] {
        const bool saved = window.grab().save(path, "PNG");
        std::fprintf(stderr, saved ? "screenshot saved: %s\n" : "cannot save %s\n",
                     qPrintable(path));
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

void ArrangeScreenshot(MainWindow& window, const QString& path, bool review) {
    if (review) {
        QObject::connect(&window, &MainWindow::reviewShown, &window,
                         [&window, path] { SaveScreenshot(window, path); });
        // Nobody is there to answer a message box: its text goes to stderr.
        SetMessageBoxHook([](const MessageBoxRequest& request) {
            std::fprintf(stderr, "%s\n", qPrintable(request.text));
            return QMessageBox::Ok;
        });
        return;
    }
    bool ok = false;
    int wanted = qEnvironmentVariableIntValue("HARVOLD_SCREENSHOT_RECORDS", &ok);
    if (!ok || wanted < 1) {
        wanted = kDefaultScreenshotRecords;
    }
    auto shown = std::make_shared<int>(0);
    QObject::connect(&window, &MainWindow::recordShown, &window, [&window, path, wanted, shown] {
        if (++*shown == wanted) {
            SaveScreenshot(window, path);
        }
    });
}

sigset_t ShutdownSignals() {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGHUP);
    return mask;
}

// The window whose connection must end if the process exits from under it:
// the toolkit ends the program with exit() when the display goes away.
MainWindow* g_runningWindow = nullptr;

void EndAtExit() {
    if (MainWindow* window = std::exchange(g_runningWindow, nullptr)) {
        window->EndForShutdown();
    }
}

// Ends the connection and the program for a signal read from `signalFd`.
void ArrangeShutdownSignals(MainWindow& window, int signalFd) {
    auto* notifier = new QSocketNotifier(signalFd, QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, signalFd] {
        signalfd_siginfo info{};
        if (::read(signalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
            return;
        }
        std::fprintf(stderr, "harvold: %s received, ending\n",
                     strsignal(static_cast<int>(info.ssi_signo)));
        window.EndForShutdown();
        QCoreApplication::exit(0);
    });
}

}  // namespace

void BlockShutdownSignals() {
    const sigset_t mask = ShutdownSignals();
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
}

int HarvoldApp::InitInstance(QApplication& application) {
    QApplication::setApplicationName(QStringLiteral("Harvold"));
    QApplication::setWindowIcon(ApplicationIcon());
    // Lets Wayland compositors match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.harvold.Harvold"));

    MainWindow window(SettingsPath());
    QObject::connect(&window, &MainWindow::closed, &application, &QCoreApplication::quit);
    const sigset_t mask = ShutdownSignals();
    const FileDescriptor signalFd(::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK));
    if (signalFd.Valid()) {
        ArrangeShutdownSignals(window, signalFd.Get());
    }
    // Logging out: the session asks for the work to be saved before it ends.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     [&window] { window.EndForShutdown(); });
    window.Initialise(dataFile_.isEmpty() ? MainWindow::FirstRunQuestions::AskNow
                                          : MainWindow::FirstRunQuestions::AskBeforeFirstUse);

    if (qEnvironmentVariableIsSet("HARVOLD_STARTUP_REPORT")) {
        new StartupReporter(&window, mainEntered_);
    }
    const QByteArray autostart = qgetenv("HARVOLD_DEMO_AUTOSTART");
    if (autostart == "view") {
        QTimer::singleShot(0, &window, [&window] { window.StartLogWith(LoggingOption::ViewOnly); });
    } else if (autostart.startsWith("all:") && autostart.size() > 4) {
        const std::string file = QFile::decodeName(autostart.mid(4)).toStdString();
        QTimer::singleShot(
            0, &window, [&window, file] { window.StartLogWith(LoggingOption::CaptureAll, file); });
    } else if (!autostart.isEmpty()) {
        std::fprintf(stderr, "HARVOLD_DEMO_AUTOSTART: only 'view' and 'all:FILE.dat' are known\n");
    }
    const QString screenshot = qEnvironmentVariable("HARVOLD_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        ArrangeScreenshot(window, screenshot, !dataFile_.isEmpty());
    }

    window.SetPlacementFile(WindowStatePath());
    window.ShowAtSavedPlace();
    if (!dataFile_.isEmpty()) {
        const std::string path = dataFile_.toStdString();
        QTimer::singleShot(0, &window, [&window, path, screenshot] {
            // A screenshot of a file that did not open would show nothing.
            if (!window.OpenDataFile(path) && !screenshot.isEmpty()) {
                QCoreApplication::exit(1);
            }
        });
    }
    g_runningWindow = &window;
    static const bool atExitSet = std::atexit(EndAtExit) == 0;
    if (!atExitSet) {
        std::fprintf(stderr, "harvold: cannot arrange the end of a Log at exit\n");
    }
    const int status = application.exec();
    g_runningWindow = nullptr;
    return status;
}

}  // namespace harvold
