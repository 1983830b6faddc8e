#include <QApplication>
#include <chrono>

#include "app/harvold_app.h"

int main(int argc, char** argv) {
    const auto entered = std::chrono::steady_clock::now();
    QApplication application(argc, argv);
    return harvold::CHarvoldApp(entered).InitInstance(application);
}
