#pragma once

#include <QFrame>
#include <QImage>
#include <string>

#include "connection/connection_host.h"
#include "graph/graph_model.h"

class QPushButton;

namespace harvold {

// The live display: presents a GraphModel. Everything the model draws goes
// into a persistent picture at the screen's pixel density; a repaint copies it
// to the screen and lays the text panel over the copy.
class ChartView : public QFrame {
    Q_OBJECT

  public:
    explicit ChartView(QWidget* parent = nullptr);

    void Configure(const DisplayConfiguration& configuration);
    void AddRecord(InstrumentType instrument, const std::string& line, RecordMarks marks);
    void ShowMessage(bool show, const std::string& text);
    void SetStatus(bool show, LineKind kind, const std::string& text);
    void Reset();
    void SelectNextTrace();

    const GraphModel& Model() const { return model_; }
    // The chart as drawn so far, in client coordinates of the area inside the frame.
    const QImage& Picture() const { return picture_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // Brings the picture up to date now and schedules the copy to the screen.
    void RepaintNow();
    void PaintPicture();
    // True when the picture was made anew and still has to be painted.
    bool EnsurePicture();

    QPushButton* valueButton_;
    GraphModel model_;
    QImage picture_;
};

}  // namespace harvold
