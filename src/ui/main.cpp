#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSize>
#include <QStringList>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/version.h"
#include "settings/settings_location.h"
#include "ui/chart_export.h"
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
// program should end here; dataFile receives a data file named to be opened.
// --export-chart OUT and its size: the chart is drawn without a window.
struct ChartRequest {
    QString out;
    QSize size = harvold::kDefaultChartSize;
};

std::optional<int> HandleCommandLine(int argc, char** argv, QString& dataFile,
                                     std::optional<ChartRequest>& chart) {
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
    const QCommandLineOption exportChart(
        QStringLiteral("export-chart"),
        QStringLiteral("Draw the review of FILE.dat (and the rest of its run) into OUT, a .png or "
                       ".svg file, without a window, and exit."),
        QStringLiteral("OUT"));
    const QCommandLineOption chartSize(
        QStringLiteral("chart-size"),
        QStringLiteral("The size of --export-chart's picture (default 1200x600)."),
        QStringLiteral("WIDTHxHEIGHT"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(exportChart);
    parser.addOption(chartSize);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A data file (.dat) to open for review."),
                                 QStringLiteral("[FILE.dat]"));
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
    if (!parsed || parser.positionalArguments().size() > 1) {
        const QString reason =
            parsed ? QStringLiteral("one data file at a time, not '%1'")
                         .arg(parser.positionalArguments().join(QStringLiteral("' '")))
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
    if (!parser.positionalArguments().isEmpty()) {
        dataFile = parser.positionalArguments().constFirst();
    }
    if (parser.isSet(exportChart) || parser.isSet(chartSize)) {
        ChartRequest request;
        request.out = parser.value(exportChart);
        if (parser.isSet(chartSize)) {
            request.size = harvold::ParseChartSize(parser.value(chartSize));
        }
        const char* problem = !parser.isSet(exportChart) ? "--chart-size goes with --export-chart"
                              : dataFile.isEmpty()       ? "--export-chart needs a data file"
                              : !request.size.isValid()
                                  ? "--chart-size is WIDTHxHEIGHT, each from 100 to 20000"
                                  : nullptr;
        if (problem != nullptr) {
            std::fprintf(stderr, "harvold: %s\nTry 'harvold --help'.\n", problem);
            return 2;
        }
        chart = request;
    }
    return std::nullopt;
}

// What the toolkit says while it looks for a display. Kept back until it is
// known whether the window can open: without a display its plugin messages
// and abort would tell the user nothing.
QStringList& StartupMessages() {
    static QStringList messages;
    return messages;
}

QtMessageHandler g_toolkitHandler = nullptr;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        StartupMessages() << text;
        return;
    }
    QString reason;
    for (const QString& message : StartupMessages()) {
        if (message.contains(QStringLiteral("connect to display")) ||
            message.contains(QStringLiteral("Failed to create wl_display"))) {
            reason = QStringLiteral(" (%1)").arg(message.trimmed());
        }
    }
    std::fprintf(stderr,
                 "harvold: the window needs a graphical display, and none could be opened%s.\n"
                 "harvold-cli does the same work in a terminal (transfer, log, capture, export): "
                 "see harvold-cli --help.\n",
                 qPrintable(reason));
    static_cast<void>(context);
    std::_Exit(1);
}

// Hands the messages held back to the toolkit's own handler.
void ReleaseStartupMessages() {
    qInstallMessageHandler(g_toolkitHandler);
    for (const QString& message : StartupMessages()) {
        qWarning("%s", qPrintable(message));
    }
    StartupMessages().clear();
}

}  // namespace

int main(int argc, char** argv) {
    const auto entered = std::chrono::steady_clock::now();
    QString dataFile;
    std::optional<ChartRequest> chart;
    if (const std::optional<int> status = HandleCommandLine(argc, argv, dataFile, chart)) {
        return *status;
    }
    if (chart) {
        // No window: no display is needed.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QGuiApplication application(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return harvold::ExportChart(
            chart->out, dataFile, chart->size,
            harvold::ChooseSettingsPath(harvold::CurrentSettingsLocationInputs()));
    }
    // Before the toolkit starts any thread, so that only the window's loop takes them.
    harvold::BlockShutdownSignals();
    g_toolkitHandler = qInstallMessageHandler(HoldStartupMessage);
    QApplication application(argc, argv);
    ReleaseStartupMessages();
    // Qt sets the C locale from the environment; the files and the parsers use
    // '.' as decimal point whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    harvold::HarvoldApp program(entered);
    if (!dataFile.isEmpty()) {
        program.SetDataFile(dataFile);
    }
    return program.InitInstance(application);
}
