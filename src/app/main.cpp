#include <QApplication>
#include <QCommandLineParser>
#include <chrono>
#include <clocale>
#include <cstdio>

#include "app/harvold_app.h"

int main(int argc, char** argv) {
    const auto entered = std::chrono::steady_clock::now();
    QApplication application(argc, argv);
    // Qt sets the C locale from the environment; the files and the parsers use
    // '.' as decimal point whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A data file (.dat) to open for review."),
                                 QStringLiteral("[FILE.dat]"));
    parser.process(application);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "harvold: one data file at a time, not %lld\n",
                     static_cast<long long>(files.size()));
        return 2;
    }
    harvold::CHarvoldApp program(entered);
    if (!files.isEmpty()) {
        program.SetDataFile(files.constFirst());
    }
    return program.InitInstance(application);
}
