// The main window's remembered place: the state file, and bringing a saved
// place back onto the screens there are now.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/window_state.h"

using namespace harvold;

// Tests the window-placement helpers from ui/window_state.h without a GUI. PlaceOnScreens is fed
// saved rectangles and screen lists through data rows. SaveWindowPlacement and LoadWindowPlacement
// are checked for a round trip, and for files that cannot be read or written. WindowStatePath is
// checked against XDG_STATE_HOME and HOME. Each slot stands alone, and the environment test puts
// both variables back before it compares.
class WindowStateTest : public QObject {
    Q_OBJECT

  private slots:
    void placeOnScreens_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");
        const QRect left(0, 0, 1920, 1080);
        const QRect right(1920, 0, 1280, 1024);
        QTest::newRow("on the screen")
            << QRect(100, 80, 800, 600) << QList<QRect>{left} << QRect(100, 80, 800, 600);
        // Kept as saved even though its right edge at 1700 + 800 = 2500 passes the screen's 1920,
        // because its top-left corner stays on the screen.
        QTest::newRow("hanging off the right, title bar reachable")
            << QRect(1700, 500, 800, 600) << QList<QRect>{left} << QRect(1700, 500, 800, 600);
        QTest::newRow("on a second screen")
            << QRect(2000, 100, 800, 600) << QList<QRect>{left, right}
            << QRect(2000, 100, 800, 600);
        // A place that fits on no remaining screen is centred on the screen with its size kept: x
        // = (1920 - 800) / 2 = 560, y = (1080 - 600) / 2 = 240.
        QTest::newRow("second screen unplugged")
            << QRect(2000, 100, 800, 600) << QList<QRect>{left} << QRect(560, 240, 800, 600);
        QTest::newRow("title bar above the top")
            << QRect(100, -500, 800, 600) << QList<QRect>{left} << QRect(560, 240, 800, 600);
        // Centring does not depend on how far off the saved origin was: (1920 - 640) / 2 = 640 and
        // (1080 - 480) / 2 = 300.
        QTest::newRow("far off, negative")
            << QRect(-9000, -9000, 640, 480) << QList<QRect>{left} << QRect(640, 300, 640, 480);
        // A window bigger than the screen is cut down to the screen's own rectangle instead of
        // being centred.
        QTest::newRow("larger than the screen now")
            << QRect(0, 0, 2560, 1440) << QList<QRect>{left} << QRect(0, 0, 1920, 1080);
        // Centring adds the screen's own origin: 100 + (1000 - 400) / 2 = 400 and 50 + (700 - 300)
        // / 2 = 250.
        QTest::newRow("primary not at the origin")
            << QRect(5000, 5000, 400, 300) << QList<QRect>{QRect(100, 50, 1000, 700)}
            << QRect(400, 250, 400, 300);
        // With an empty screen list there is nothing to place against, so the saved rectangle
        // comes back unchanged.
        QTest::newRow("no screens")
            << QRect(-9000, 0, 10, 10) << QList<QRect>{} << QRect(-9000, 0, 10, 10);
    }
    void placeOnScreens() {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, placed);
        QCOMPARE(PlaceOnScreens(saved, screens), placed);
    }

    void placementSurvivesTheFile_data() {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << QRect(12, 34, 800, 600) << false;
        // Negative coordinates, as for a window on a screen left of the primary, must come back
        // exactly together with the maximized flag.
        QTest::newRow("left of the primary, maximized") << QRect(-1280, -20, 1024, 700) << true;
    }
    void placementSurvivesTheFile() {
        QFETCH(QRect, geometry);
        QFETCH(bool, maximized);
        QTemporaryDir dir;
        // The folder does not exist yet.
        const std::string path =
            dir.filePath(QStringLiteral("state/harvold/window.ini")).toStdString();
        // A missing file, and its missing folders, give no placement rather than an error.
        QCOMPARE(LoadWindowPlacement(path).has_value(), false);
        // An empty string from SaveWindowPlacement means success, so the save must create the
        // missing state/harvold folders itself.
        QCOMPARE(SaveWindowPlacement(path, {geometry, maximized}), std::string());
        const std::optional<WindowPlacement> loaded = LoadWindowPlacement(path);
        QVERIFY(loaded.has_value());
        QCOMPARE(loaded->geometry, geometry);
        QCOMPARE(loaded->maximized, maximized);
    }

    void unusableFilesAreToldOrIgnored() {
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("window.ini"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Window]\r\nX=5\r\nY=5\r\nWidth=0\r\nHeight=300\r\n");
        file.close();
        // A zero width makes the whole file unusable, so nothing is loaded even though X, Y and
        // Height are present.
        QCOMPARE(LoadWindowPlacement(broken.toStdString()).has_value(), false);
        // An empty path loads nothing instead of failing.
        QCOMPARE(LoadWindowPlacement({}).has_value(), false);

        // A file where the folder should be.
        const QString blocked = dir.filePath(QStringLiteral("blocked"));
        QFile blocker(blocked);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const std::string problem =
            SaveWindowPlacement((blocked + QStringLiteral("/window.ini")).toStdString(),
                                {QRect(0, 0, 100, 100), false});
        // A failed save returns a message, and that message must name the plain file that stands
        // where the folder should be.
        QVERIFY2(problem.find(blocked.toStdString()) != std::string::npos, problem.c_str());
    }

    void stateFileFollowsXdgStateHome_data() {
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("path");
        QTest::newRow("set") << QByteArray("/var/st") << QByteArray("/home/u")
                             << QStringLiteral("/var/st/harvold/window.ini");
        QTest::newRow("unset") << QByteArray() << QByteArray("/home/u")
                               << QStringLiteral("/home/u/.local/state/harvold/window.ini");
        // A relative value is not to be used.
        QTest::newRow("relative") << QByteArray("st") << QByteArray("/home/u")
                                  << QStringLiteral("/home/u/.local/state/harvold/window.ini");
        // With neither variable set there is no folder to use, and the path comes back empty.
        QTest::newRow("nowhere") << QByteArray() << QByteArray() << QString();
    }
    void stateFileFollowsXdgStateHome() {
        QFETCH(QByteArray, stateHome);
        QFETCH(QByteArray, home);
        QFETCH(QString, path);
        const QByteArray oldState = qgetenv("XDG_STATE_HOME");
        const QByteArray oldHome = qgetenv("HOME");
        // An empty value removes the variable instead of setting it to empty, so the rows with an
        // empty QByteArray test the unset case.
        const auto set = [](const char* name, const QByteArray& value) {
            if (value.isEmpty()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        };
        set("XDG_STATE_HOME", stateHome);
        set("HOME", home);
        // Both variables are put back before QCOMPARE, because a failing QCOMPARE returns from the
        // slot and would otherwise leave the changed environment for later tests.
        const std::string found = WindowStatePath();
        set("XDG_STATE_HOME", oldState);
        set("HOME", oldHome);
        QCOMPARE(QString::fromStdString(found), path);
    }
};

QTEST_GUILESS_MAIN(WindowStateTest)
#include "window_state_test.moc"
