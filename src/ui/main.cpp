#include <QApplication>
#include <chrono>
#include <clocale>

#include "ui/harvold_app.h"

int main(int argc, char** argv) {
    const auto entered = std::chrono::steady_clock::now();
    QApplication application(argc, argv);
    // Qt sets the C locale from the environment; the files and the parsers use
    // '.' as decimal point whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    return harvold::CHarvoldApp(entered).InitInstance(application);
}
