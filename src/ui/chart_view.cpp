#include "ui/chart_view.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>
#include <vector>

#include "common/text_encoding.h"
#include "ui/graph_canvas_qt.h"

namespace harvold {
namespace {

// The button is made for a four-letter trace name; a larger font grows it.
constexpr QSize kValueButtonSize{69, 23};

}  // namespace

ChartView::ChartView(QWidget* parent) : QFrame(parent), valueButton_(new QPushButton("Cr", this)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QSize hint = valueButton_->sizeHint();
    const QSize buttonSize(std::max(kValueButtonSize.width(), hint.width()),
                           std::max(kValueButtonSize.height(), hint.height()));
    valueButton_->resize(buttonSize);
    valueButton_->setFocusPolicy(Qt::NoFocus);
    model_.SetButtonSize({buttonSize.width(), buttonSize.height()});
    connect(valueButton_, &QPushButton::clicked, this, &ChartView::SelectNextTrace);
}

void ChartView::Configure(const DisplayConfiguration& configuration) {
    model_.Configure(configuration);
    RepaintNow();
}

void ChartView::AddRecord(InstrumentType instrument, const std::string& line, RecordMarks marks) {
    if (model_.AddRecord(instrument, line, marks)) {
        RepaintNow();
    }
}

void ChartView::ShowMessage(bool show, const std::string& text) {
    model_.ShowMessage(show, text);
    RepaintNow();
}

void ChartView::SetStatus(bool show, LineKind kind, const std::string& text) {
    model_.SetStatus(show, kind, text);
    RepaintNow();
}

void ChartView::Reset() {
    model_.Reset();
    RepaintNow();
}

void ChartView::SelectNextTrace() {
    model_.SelectNextTrace();
    RepaintNow();
}

QSize ChartView::sizeHint() const {
    return QSize(690, 320);
}

// Room for the value column with its usual seven values, and a chart whose
// eleven axis labels stand apart, in the display font: the column takes about
// twenty characters, each label and its gap six.
QSize ChartView::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(std::max(400, (20 + 11 * 6) * metrics.averageCharWidth()),
                 std::max(240, 22 * metrics.lineSpacing()));
}

void ChartView::paintEvent(QPaintEvent* event) {
    if (EnsurePicture()) {
        PaintPicture();
    }
    {
        QPainter painter(this);
        const QPoint origin = contentsRect().topLeft();
        painter.drawImage(origin, picture_);
        if (model_.TextPanelShown()) {
            painter.setClipRect(contentsRect());
            painter.translate(origin);
            painter.setFont(font());
            QtGraphCanvas canvas(painter, nullptr);
            model_.PaintTextPanel(canvas);
        }
    }
    // The styled frame is costly to draw and rarely needs it: a new record
    // repaints only the inside.
    if (!contentsRect().contains(event->rect())) {
        QFrame::paintEvent(event);
    }
}

void ChartView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    RepaintNow();
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        model_.Click();
        RepaintNow();
    }
    QFrame::mouseReleaseEvent(event);
}

void ChartView::RepaintNow() {
    EnsurePicture();
    PaintPicture();
    update(contentsRect());
}

void ChartView::PaintPicture() {
    if (picture_.isNull()) {
        return;
    }
    {
        QPainter painter(&picture_);
        painter.setFont(font());
        QtGraphCanvas canvas(painter, &picture_);
        model_.Paint(canvas);
    }
    valueButton_->move(contentsRect().topLeft() +
                       QPoint(model_.ButtonRect().left, model_.ButtonRect().top));
    valueButton_->setText(ChartText(model_.ButtonText()));
}

// The picture follows the client size and the screen's pixel ratio; the model
// draws what its chart holds into a new picture.
bool ChartView::EnsurePicture() {
    const QSize client = contentsRect().size();
    const qreal ratio = devicePixelRatioF();
    const QSize device(qRound(client.width() * ratio), qRound(client.height() * ratio));
    if (!picture_.isNull() && picture_.size() == device && picture_.devicePixelRatio() == ratio) {
        return false;
    }
    const QSize previous = picture_.deviceIndependentSize().toSize();
    picture_ = QImage(device, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::white);
    if (client == previous) {
        model_.DiscardPicture();
    } else {
        model_.Resize(client.width(), client.height());
    }
    return true;
}

}  // namespace harvold
