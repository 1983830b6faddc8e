/*
 * Draws a chart widget whose content is decided by a model (model_) and rendered through
 * QtGraphCanvas, which turns the model's rectangle, line and text requests into QPainter calls.
 * The chart lives in an off-screen QImage sized to the contents rectangle at the screen's pixel
 * ratio. Each public change goes to the model, repaints that image at once and schedules a screen
 * update. paintEvent blits the image, draws the model's text panel straight onto the widget, and
 * paints the costly styled frame only when the update reaches beyond the contents. A push button
 * floats over the chart; the model gives its place and text after each repaint, and clicking it
 * selects the next trace.
 */
#include "ui/graph_wnd.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>
#include <vector>

#include "common/text_encoding.h"

namespace harvold {
namespace {

// The button is made for a four-letter trace name; a larger font grows it.
constexpr QSize kValueButtonSize{69, 23};
// Default tab stops are eight average character widths apart.
constexpr int kTabStopCharacters = 8;

// Every string measured or drawn goes through here and is read as Windows-1252 before it becomes
// UTF-8 for Qt.
QString ToQString(const std::string& text) {
    return QString::fromStdString(Windows1252ToUtf8(text));
}

QRect ToQRect(const Rect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

QColor ToQColor(Colour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// CRLF, a lone CR and LF all end a line, so "a\r\nb\rc" gives three lines. An empty text gives one
// empty line, since split keeps empty parts.
std::vector<QString> TextLines(const std::string& text) {
    QString normalised = ToQString(text);
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::vector<QString> lines;
    for (const QString& line : normalised.split(QLatin1Char('\n'))) {
        lines.push_back(line);
    }
    return lines;
}

// Renders the model's drawing on a QPainter. The picture is needed only for
// scrolling, which copies part of it.
class QtGraphCanvas final : public GraphCanvas {
  public:
    // The metrics and tab stop come from the painter's font at construction, so callers must set
    // the font first, as paintEvent and PaintPicture do. With a 7-pixel average width the tab stop
    // is 56.
    QtGraphCanvas(QPainter& painter, QImage* picture)
        : painter_(painter),
          picture_(picture),
          metrics_(painter.font()),
          tabStop_(kTabStopCharacters * metrics_.averageCharWidth()) {}

    Size MeasureLine(const std::string& text) override {
        return {metrics_.horizontalAdvance(ToQString(text)), metrics_.height()};
    }

    // The width is that of the widest line with its tabs expanded, and the height is the line
    // count times the font height, so a trailing newline adds an empty row.
    Size MeasureBlock(const std::string& text) override {
        const std::vector<QString> lines = TextLines(text);
        int width = 0;
        for (const QString& line : lines) {
            width = std::max(width, ExpandedWidth(line, nullptr, 0, 0));
        }
        return {width, static_cast<int>(lines.size()) * metrics_.height()};
    }

    void Fill(const Rect& area, Colour colour) override {
        painter_.fillRect(ToQRect(area), ToQColor(colour));
    }

    void Frame(const Rect& area, Colour colour) override {
        // Empty or inverted areas draw nothing. A 1-pixel pen outlining a w×h QRect covers w+1×h+1
        // pixels, so one is taken off each side to keep the frame inside the area.
        if (area.Width() <= 0 || area.Height() <= 0) {
            return;
        }
        painter_.setPen(QPen(ToQColor(colour), 1));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(QRect(area.left, area.top, area.Width() - 1, area.Height() - 1));
    }

    void Line(Point from, Point to, Colour colour, int width) override {
        painter_.setPen(QPen(ToQColor(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter_.drawLine(from.x, from.y, to.x, to.y);
    }

    void Hatch(const Rect& area) override {
        if (area.Width() <= 0 || area.Height() <= 0) {
            return;
        }
        // save and restore keep the hatch's pen, pattern brush and transparent background (which
        // lets the area show between the lines) out of later drawing.
        painter_.save();
        painter_.setBackgroundMode(Qt::TransparentMode);
        painter_.setPen(QPen(Qt::black, 1));
        painter_.setBrush(QBrush(Qt::black, Qt::FDiagPattern));
        painter_.drawRect(QRect(area.left, area.top, area.Width() - 1, area.Height() - 1));
        painter_.restore();
    }

    // Placed by hand at a baseline: far cheaper than the painter's text layout,
    // which matters as every record redraws the value column.
    void Text(const Rect& box, const std::string& text, HorizontalAlign horizontal,
              VerticalAlign vertical, Colour colour) override {
        const QString shown = ToQString(text);
        const int width = metrics_.horizontalAdvance(shown);
        int x = box.left;
        switch (horizontal) {
            case HorizontalAlign::Left:
                break;
            case HorizontalAlign::Centre:
                // When the text is wider than the box the offset goes negative and the text
                // overhangs both sides evenly. A 50-pixel text in a 40-pixel box starts 5 pixels
                // left of the box, and the clip below trims it.
                x += (box.Width() - width) / 2;
                break;
            case HorizontalAlign::Right:
                x = box.right - width;
                break;
        }
        int top = box.top;
        switch (vertical) {
            case VerticalAlign::Top:
                break;
            case VerticalAlign::Centre:
                top += (box.Height() - metrics_.height()) / 2;
                break;
            case VerticalAlign::Bottom:
                top = box.bottom - metrics_.height();
                break;
        }
        // The clip is set, with its save and restore, only when the text can spill, which keeps
        // the frequent case cheap.
        const bool clipped = width > box.Width() || metrics_.height() > box.Height();
        if (clipped) {
            painter_.save();
            painter_.setClipRect(ToQRect(box));
        }
        painter_.setPen(ToQColor(colour));
        // drawText at a point takes a baseline, so the ascent is added to the line's top.
        painter_.drawText(x, top + metrics_.ascent(), shown);
        if (clipped) {
            painter_.restore();
        }
    }

    void TextBlock(const Rect& box, const std::string& text) override {
        painter_.save();
        painter_.setClipRect(ToQRect(box));
        painter_.setPen(Qt::black);
        // Lines go down one font height apart; drawing stops once the next line would start at or
        // below the box bottom, and the clip trims a partly shown last line.
        int top = box.top;
        for (const QString& line : TextLines(text)) {
            ExpandedWidth(line, &painter_, box.left, top + metrics_.ascent());
            top += metrics_.height();
            if (top >= box.bottom) {
                break;
            }
        }
        painter_.restore();
    }

    void Scroll(const Rect& source, Point target) override {
        // The source is in logical pixels and is scaled to device pixels to copy from the picture,
        // so at ratio 2 a 100×50 source copies 200×100 pixels. The copy is taken before the white
        // fill, because painter_ paints into this same picture. Only PaintPicture's canvas has a
        // picture; the text panel's canvas has none.
        const qreal ratio = picture_->devicePixelRatio();
        const QRect device(qRound(source.left * ratio), qRound(source.top * ratio),
                           qRound(source.Width() * ratio), qRound(source.Height() * ratio));
        QImage part = picture_->copy(device);
        part.setDevicePixelRatio(ratio);
        painter_.fillRect(QRectF(QPointF(0, 0), picture_->deviceIndependentSize()), Qt::white);
        painter_.drawImage(QPoint(target.x, target.y), part);
    }

  private:
    // Width of a line with its tabs expanded; draws it too when a painter is given.
    int ExpandedWidth(const QString& line, QPainter* painter, int left, int baseline) const {
        int x = 0;
        const QStringList pieces = line.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0 && tabStop_ > 0) {
                // Each tab moves x to the next multiple of the stop, even from a multiple: with a
                // stop of 56, x = 30 goes to 56 and x = 56 goes to 112. A zero stop leaves the
                // pieces butted together.
                x = (x / tabStop_ + 1) * tabStop_;
            }
            if (painter != nullptr) {
                painter->drawText(left + x, baseline, pieces[i]);
            }
            x += metrics_.horizontalAdvance(pieces[i]);
        }
        return x;
    }

    QPainter& painter_;
    QImage* picture_;
    QFontMetrics metrics_;
    int tabStop_;
};

}  // namespace

CGraphWnd::CGraphWnd(QWidget* parent) : QFrame(parent), valueButton_(new QPushButton("Cr", this)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // paintEvent covers the whole contents with the picture, so Qt need not erase the widget
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Each side of the button takes the larger of the template size and the style's hint, and the
    // model is told that size so the chart leaves room for it. NoFocus keeps a click from taking
    // keyboard focus.
    const QSize hint = valueButton_->sizeHint();
    const QSize buttonSize(std::max(kValueButtonSize.width(), hint.width()),
                           std::max(kValueButtonSize.height(), hint.height()));
    valueButton_->resize(buttonSize);
    valueButton_->setFocusPolicy(Qt::NoFocus);
    model_.SetButtonSize({buttonSize.width(), buttonSize.height()});
    connect(valueButton_, &QPushButton::clicked, this, &CGraphWnd::SelectNextTrace);
}

void CGraphWnd::Configure(InstrumentType instrument, int probe, int fullReset, int spanCode,
                          int analyserRange, int probeCopy, int slot0, int slot1, int slot2,
                          int slot3) {
    model_.Configure(instrument, probe, fullReset, spanCode, analyserRange, probeCopy, slot0, slot1,
                     slot2, slot3);
    RepaintNow();
}

void CGraphWnd::Configure(const DisplayConfiguration& configuration) {
    const std::array<int, 4>& traceSlots = configuration.graphVar;
    Configure(configuration.instrument, configuration.probe, configuration.fullReset,
              configuration.plotSpan, configuration.analyserRange, configuration.probe,
              traceSlots[0], traceSlots[1], traceSlots[2], traceSlots[3]);
}

void CGraphWnd::AddRecord(InstrumentType instrument, const std::string& line, int crossMark,
                          int showStatus) {
    // Only a record that the model reports as changing the display costs a repaint.
    if (model_.AddRecord(instrument, line, crossMark, showStatus)) {
        RepaintNow();
    }
}

void CGraphWnd::ShowMessage(int show, const std::string& text) {
    model_.ShowMessage(show, text);
    RepaintNow();
}

void CGraphWnd::SetStatus(int show, int kind, const std::string& text) {
    model_.SetStatus(show, kind, text);
    RepaintNow();
}

void CGraphWnd::Reset() {
    model_.Reset();
    RepaintNow();
}

void CGraphWnd::SelectNextTrace() {
    model_.SelectNextTrace();
    RepaintNow();
}

QSize CGraphWnd::sizeHint() const {
    return QSize(690, 320);
}

// Room for the value column with its usual seven values, and a chart whose
// eleven axis labels stand apart, in the display font.
QSize CGraphWnd::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // The larger of the fixed floor and the font-based size on each side; 8-pixel characters and
    // 16-pixel line spacing give 400×352.
    return QSize(std::max(400, 50 * metrics.averageCharWidth()),
                 std::max(240, 22 * metrics.lineSpacing()));
}

void CGraphWnd::paintEvent(QPaintEvent* event) {
    // A new size or pixel ratio yields a blank picture, which is painted here so the blit shows a
    // chart.
    if (EnsurePicture()) {
        PaintPicture();
    }
    {
        QPainter painter(this);
        const QPoint origin = contentsRect().topLeft();
        painter.drawImage(origin, picture_);
        // The panel is drawn over the blitted image rather than into it, shifted to the contents
        // origin and clipped to the contents. Its canvas has no picture, so it must not scroll.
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

void CGraphWnd::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    RepaintNow();
}

void CGraphWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        model_.Click();
        RepaintNow();
    }
    QFrame::mouseReleaseEvent(event);
}

void CGraphWnd::RepaintNow() {
    // The picture is fitted first, then repainted, and only the contents rectangle is scheduled,
    // so the frame is left alone.
    EnsurePicture();
    PaintPicture();
    update(contentsRect());
}

void CGraphWnd::PaintPicture() {
    if (picture_.isNull()) {
        return;
    }
    {
        QPainter painter(&picture_);
        painter.setFont(font());
        QtGraphCanvas canvas(painter, &picture_);
        model_.Paint(canvas);
    }
    // The model's button rectangle is relative to the contents, so it is shifted by the contents'
    // top-left corner.
    valueButton_->move(contentsRect().topLeft() +
                       QPoint(model_.ButtonRect().left, model_.ButtonRect().top));
    valueButton_->setText(ToQString(model_.ButtonText()));
}

// The picture follows the client size and the screen's pixel ratio; the model
// draws what its chart holds into a new picture.
bool CGraphWnd::EnsurePicture() {
    const QSize client = contentsRect().size();
    const qreal ratio = devicePixelRatioF();
    const QSize device(qRound(client.width() * ratio), qRound(client.height() * ratio));
    // The same device size and ratio keep the picture; false tells paintEvent that nothing needs
    // repainting.
    if (!picture_.isNull() && picture_.size() == device && picture_.devicePixelRatio() == ratio) {
        return false;
    }
    const QSize previous = picture_.deviceIndependentSize().toSize();
    picture_ = QImage(device, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::white);
    // Only the pixel ratio changed, for example on a move to another screen: the model drops just
    // its cached picture. A new logical size resizes the model's chart instead. Either way the new
    // picture is blank, and the true return asks for it to be painted.
    if (client == previous) {
        model_.DiscardPicture();
    } else {
        model_.Resize(client.width(), client.height());
    }
    return true;
}

}  // namespace harvold
