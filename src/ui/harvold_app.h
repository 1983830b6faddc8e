#pragma once

#include <QString>
#include <chrono>

class QApplication;

namespace harvold {

// Start-up: finds the settings file, runs the main window until Close or Exit
// ends it, and returns the exit status.
//
// Environment variables for the demo, screenshots and measurements:
//   HARVOLD_INI=path             the settings file to use (see settings_location.h)
//   HARVOLD_DEMO_AUTOSTART=view  start a view-only Log as soon as the window shows
//   HARVOLD_DEMO_AUTOSTART=all:FILE.dat
//                                start a Capture All Records Log into FILE.dat
//   HARVOLD_SCREENSHOT=path      once HARVOLD_SCREENSHOT_RECORDS records (default
//                                30) are on the chart, or the data file given is
//                                drawn, save the window as a PNG there and end
//                                the program
//   HARVOLD_STARTUP_REPORT=1     print the time from process start to the first
//                                paint of the window and the memory in use, then end
// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread and every thread it
// starts later; the main window's loop takes them from a signalfd and ends a
// running connection with its trailer. Called before the toolkit starts threads.
void BlockShutdownSignals();

class HarvoldApp {
  public:
    // mainEntered: when main() began, for the start-up report.
    explicit HarvoldApp(std::chrono::steady_clock::time_point mainEntered)
        : mainEntered_(mainEntered) {}

    // A data file to open for review once the window shows.
    void SetDataFile(const QString& path) { dataFile_ = path; }

    int InitInstance(QApplication& application);

  private:
    std::chrono::steady_clock::time_point mainEntered_;
    QString dataFile_;
};

}  // namespace harvold
