/*
 * Checks how the program meets the desktop, working from outside it. A private MIME tree is built
 * from the source's type definition and used to decide whether sample files count as the program's
 * data type. The bundled icon resources are measured. The built binary is run as a child process
 * with every display variable removed. initTestCase must run first, because it copies the
 * definition into dir_ and points the XDG data variables there before any later QMimeDatabase
 * lookup.
 */
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <string>

#include "common/version.h"
#include "datafile/data_file_lines.h"
#include "datafile/raw_copy.h"

using namespace harvold;

namespace {

// The type name the source definition must give the program's data files; each detection check
// compares QMimeDatabase's answer with it.
constexpr const char* kDataType = "application/x-harvold-data";

// Joins a path onto the directory two levels above the configured test data directory, which these
// tests treat as the source root; cleanPath folds the ../ parts, so DATA/../../packaging/x becomes
// DATA's grandparent joined with packaging/x.
QString SourcePath(const char* relative) {
    return QDir::cleanPath(QStringLiteral(HARVOLD_TEST_DATA_DIR "/../../") +
                           QString::fromLatin1(relative));
}

}  // namespace

// How the program meets the desktop: the file type it claims, its icon, and
// its command line, which must work without a display.
class DesktopIntegrationTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The source's MIME definition, found the way an installed one is.
        const QString packages = dir_.filePath(QStringLiteral("share/mime/packages"));
        // mkpath creates share/mime/packages together with its parents, and QFile::copy fails if
        // the target already exists, so a failed setup stops here instead of leaving the
        // definition half in place.
        QVERIFY(QDir().mkpath(packages));
        QVERIFY(QFile::copy(SourcePath("packaging/mime/io.github.harvold.Harvold.xml"),
                            packages + QStringLiteral("/harvold.xml")));
        // XDG_DATA_HOME points at an empty directory inside dir_, so the user's own MIME files are
        // not read. XDG_DATA_DIRS lists the copied tree first and /usr/share after it, so standard
        // types still resolve for the rows that must not match.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("home"))));
        qputenv("XDG_DATA_DIRS",
                QFile::encodeName(dir_.filePath(QStringLiteral("share"))) + ":/usr/share");
    }

    // Builds one row per instrument and connection mode that the instrument supports, each a real
    // header followed by one tab-separated line. Rows that must not match come after: plain CSV,
    // binary bytes, a lone comment line and a raw copy header.
    void dataFilesAreRecognisedByTheirFirstLine_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ours");
        for (const InstrumentType id : kAllInstruments) {
            for (const ConnectionMode mode : {ConnectionMode::Transfer, ConnectionMode::Log}) {
                if (!(mode == ConnectionMode::Transfer ? SupportsTransfer(id) : SupportsLog(id))) {
                    continue;
                }
                const std::string header = FileHeader(id, mode);
                // The row tag is the header's first line, everything before the first CR; with no
                // CR, find gives npos and substr keeps the whole header.
                QTest::addRow("%s", header.substr(0, header.find('\r')).c_str())
                    << QByteArray::fromStdString(header + "1\t2\t3\r\n") << "run.dat" << true;
            }
        }
        QTest::newRow("unrelated text") << QByteArray("time,value\n1,2\n") << "values.dat" << false;
        // The length 5 must be given because the literal starts with a NUL byte, where the
        // char-pointer constructor would stop and give an empty array.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe", 5) << "blob.dat" << false;
        QTest::newRow("comment, not a header")
            << QByteArray(";Comment=12/06/2024 10:00:00\tprobe\r\n") << "notes.dat" << false;
        // A raw copy holds what the instrument sent; the export cannot read it.
        QTest::newRow("raw copy") << QByteArray::fromStdString(
                                         RawCopyHeader(kWid7, ConnectionMode::Log) + "x\r\n")
                                  << "wid7.dat" << false;
    }

    // Every row's file name ends in .dat, so a correct verdict here can come only from the
    // content, not from the name.
    void dataFilesAreRecognisedByTheirFirstLine() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(bool, ours);
        QFile file(dir_.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Comparing the written count with the size catches a short write before the type lookup
        // reads the file.
        QCOMPARE(file.write(content), content.size());
        file.close();
        const QString type = QMimeDatabase().mimeTypeForFile(file.fileName()).name();
        QCOMPARE(type == QLatin1String(kDataType), ours);
    }

    // Every .dat fixture must also be detected as the program's type; an empty listing fails, so a
    // moved directory cannot pass with zero checks.
    void fixtureDataFilesAreOurs() {
        const QDir fixtures(QStringLiteral(HARVOLD_TEST_DATA_DIR "/datafile"));
        const QStringList names = fixtures.entryList({QStringLiteral("*.dat")});
        QVERIFY(!names.isEmpty());
        for (const QString& name : names) {
            QCOMPARE(QMimeDatabase().mimeTypeForFile(fixtures.filePath(name)).name(),
                     QLatin1String(kDataType));
        }
    }

    // Each PNG in :/icons must be square, with a side equal to the number in its base name; for
    // example 48.png must load as 48x48.
    void windowIconHasEverySizeTheMenuAsksFor() {
        const QDir icons(QStringLiteral(":/icons"));
        QStringList sizes;
        for (const QString& name :
             icons.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
            const QPixmap pixmap(icons.filePath(name));
            const int size = QFileInfo(name).baseName().toInt();
            QCOMPARE(pixmap.size(), QSize(size, size));
            sizes << QString::number(size);
        }
        // The sort compares text, not numbers, which is why the expected string has 128 before 16
        // and 256 before 32.
        sizes.sort();
        QCOMPARE(sizes.join(' '), QStringLiteral("128 16 22 24 256 32 48 64"));
    }

    // Columns are the arguments, the exit status, text that stdout must contain and text that
    // stderr must start with; an empty err means stderr must be empty. Rows use 0 for information,
    // 2 for bad usage and 1 when the window cannot open.
    void commandLineWorksWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString version =
            QStringLiteral("harvold %1\n").arg(QLatin1String(harvold::kVersionText));
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QString();
        QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QString();
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "--version" << QString();
        // Checks that a toolkit option placed before --help still lets the help print with status
        // 0.
        QTest::newRow("toolkit option")
            << QStringList{"-style", "fusion", "--help"} << 0 << "--help" << QString();
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << 2 << QString() << "harvold: Unknown option 'bogus'.";
        QTest::newRow("two files") << QStringList{"run1.dat", "run2.dat"} << 2 << QString()
                                   << "harvold: one data file at a time, not 'run1.dat' 'run2.dat'";
        // The window itself says what it needs and what serves in a terminal.
        const QString noDisplay = QStringLiteral(
            "harvold: the window needs a graphical display, and none could be "
            "opened");
        QTest::newRow("window") << QStringList{} << 1 << QString() << noDisplay;
        QTest::newRow("data file") << QStringList{"run1.dat"} << 1 << QString() << noDisplay;
    }

    // Runs the built binary with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed from a copy
    // of this process's environment; the 60-second wait fails the row instead of hanging the run.
    void commandLineWorksWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(HARVOLD_BINARY_DIR "/harvold"), arguments);
        QVERIFY2(program.waitForFinished(60000), "harvold did not end");
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
        // NormalExit rules out a crash, which would otherwise show only as a wrong exit code; each
        // failure prints what the program wrote to stderr.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == status, qPrintable(stdErr));
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        if (err.isEmpty()) {
            QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
        } else {
            QVERIFY2(stdErr.startsWith(err), qPrintable(stdErr));
        }
        // Every status-1 row must point at the command-line tool's --help and write exactly two
        // newline characters to stderr.
        if (status == 1) {
            QVERIFY2(stdErr.contains(QStringLiteral("harvold-cli --help")), qPrintable(stdErr));
            QCOMPARE(stdErr.count(QLatin1Char('\n')), 2);
        }
    }

  private:
    // Holds the MIME tree and the files written for detection; it lives as long as the test
    // object, so the paths given to the XDG variables stay valid.
    QTemporaryDir dir_;
};

QTEST_MAIN(DesktopIntegrationTest)
#include "desktop_integration_test.moc"
