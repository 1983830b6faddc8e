#pragma once

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/clock.h"
#include "review/review_view.h"

class QPushButton;

namespace harvold {

// The review of a finished data file in place of the live display: presents
// a ReviewView and forwards size, mouse, wheel and keys to it. Opening reads
// the file (or its whole run) with a progress dialog; the file is only read.
class ReviewWindow : public QFrame {
    Q_OBJECT

  public:
    ReviewWindow(const Clock& clock, QWidget* parent = nullptr);
    ~ReviewWindow() override;

    // Reads `path` (with `wholeRun`, every file of the run from `path` on)
    // with the settings of `iniPath`, on a thread of its own, while the
    // window keeps serving events and a progress dialog offers Cancel. On
    // success the review shows it and its notices have been shown once; on
    // failure (or cancel) the message has been shown and the review shows
    // what it showed before. Returns true on success. One open at a time.
    bool Open(const std::string& path, bool wholeRun, const std::string& iniPath);
    // Follows a file that is still being written: looks at it every two
    // seconds and reads what was added, keeping the visible range (one that
    // reached the end moves on with the run). Read only.
    void Follow(bool follow);
    // Reads the lines added to the file since it was read; true when there
    // were any. A file replaced or cut short is read again whole; when that
    // fails too, the review says why and stops following it.
    bool Refresh();
    // Stops an open that is reading; it returns false and leaves the review as it was.
    void CancelOpen();
    bool IsOpening() const { return job_ != nullptr; }
    // Also cancels an open that is reading.
    void Close();
    // Save Chart...: asks for a .png or .svg name and a size (the window's
    // by default), then saves the chart as shown.
    void ChooseChartFile();
    // Saves the chart as shown at `size` into `path`; a failure is told.
    bool SaveChart(const QString& path, QSize size);
    // Takes the plot options of `iniPath` again, keeping the visible range.
    void ReloadSettings(const std::string& iniPath);
    // How long an open runs before its progress dialog shows.
    void SetProgressDelay(std::chrono::milliseconds delay) { progressDelay_ = delay; }

    bool IsOpen() const { return view_ != nullptr; }
    // The file opened; the first of a whole run.
    const std::string& Path() const { return path_; }
    const ReviewSeries* Series() const { return series_.get(); }
    ReviewView* View() const { return view_.get(); }
    QPushButton* ValueButton() const { return valueButton_; }
    // The review as last drawn, in coordinates of the area inside the frame.
    const QImage& Picture() const { return picture_; }
    // Where a point in the area inside the frame lies in this widget.
    QPoint FromView(int x, int y) const { return contentsRect().topLeft() + QPoint(x, y); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The review was drawn for the first time after an open.
    void drawn();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    struct OpenJob;

    QPoint ToView(QPointF position) const;
    // Draws the review into the picture and schedules the copy to the screen.
    void Redraw();
    // A new view of the series, showing [from, to] or, where `to` was the
    // end of the run, the same span up to its new end.
    void ShowAgain(ReviewSeconds from, ReviewSeconds to, ReviewSeconds oldEnd);
    void ShowLoadError();
    std::optional<QSize> AskChartSize();
    // Open; `again` reads the file shown once more, quietly, keeping the range.
    bool Read(const std::string& path, bool wholeRun, const std::string& iniPath, bool again);

    const Clock& clock_;
    // An open that ends sooner shows no progress dialog.
    std::chrono::milliseconds progressDelay_{400};
    QPushButton* valueButton_;
    std::string path_;
    std::unique_ptr<ReviewSeries> series_;
    std::unique_ptr<ReviewView> view_;
    QImage picture_;
    bool drawnSignalled_ = false;
    std::optional<QPoint> dragFrom_;
    std::string lastLoadError_;
    std::shared_ptr<OpenJob> job_;
    bool wholeRun_ = false;
    std::string iniPath_;
    QTimer followTimer_;
};

}  // namespace harvold
