#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <optional>

#include "common/version.h"
#include "ui/harvold_app.h"

namespace {

// Options that QApplication takes out of the command line itself. They are
// declared here only so that the check below lets them through.
constexpr const char* kToolkitValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme",
    "plugin",      "qmljsdebugger",      "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",
    "display",     "geometry",           "style",
    "stylesheet"};
constexpr const char* kToolkitFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb",
                                               "sync"};

// Handles --help, --version and bad arguments before any window system is
// touched, so they work without a display. Returns the exit status when the
// program should end here.
std::optional<int> HandleCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Gets data out of Veltrana's portable gas-exchange and CO2 instruments over a serial\n"
        "port: Transfer of stored records, Log of live records, raw capture and export.\n"
        "Settings: $XDG_CONFIG_HOME/harvold/Harvold.ini, or the file HARVOLD_INI names."));
    // Toolkit options are single-dash words such as -platform.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : kToolkitValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kToolkitFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const bool parsed = parser.parse(arguments);
    if (!parsed || !parser.positionalArguments().isEmpty()) {
        const QString reason =
            parsed ? QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0])
                   : parser.errorText();
        std::fprintf(stderr, "harvold: %s\nTry 'harvold --help'.\n", qPrintable(reason));
        return 2;
    }
    if (parser.isSet(help)) {
        // The help text names the program through the application object; no
        // display is needed for a core one.
        QCoreApplication core(argc, argv);
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("harvold %s\n", harvold::kVersionText);
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const auto entered = std::chrono::steady_clock::now();
    if (const std::optional<int> status = HandleCommandLine(argc, argv)) {
        return *status;
    }
    QApplication application(argc, argv);
    // Qt sets the C locale from the environment; the files and the parsers use
    // '.' as decimal point whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    return harvold::CHarvoldApp(entered).InitInstance(application);
}
