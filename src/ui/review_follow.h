#pragma once

#include <QWidget>
#include <string>

#include "common/clock.h"

namespace harvold {

class ReviewWindow;

// A window of its own beside the live chart for a data file opened while a
// connection runs (the log being written, most often): the review follows
// the file as it grows. It only reads: it never takes the port or writes.
class ReviewFollowWindow : public QWidget {
    Q_OBJECT

  public:
    ReviewFollowWindow(const Clock& clock, QWidget* parent);

    // As ReviewWindow::Open; on success the window shows and follows the file.
    bool Open(const std::string& path, bool wholeRun, const std::string& iniPath);
    ReviewWindow* Review() const { return review_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    ReviewWindow* review_;
};

}  // namespace harvold
