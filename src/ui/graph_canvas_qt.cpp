/*
 * Draws a chart through QPainter and turns the chart's Windows-1252 text into QString on every
 * call. All measuring and text placement use font metrics taken from the painter's font when the
 * canvas is made, so the font has to be set on the painter first. Text is drawn at a baseline
 * worked out here, block text has its tabs expanded to stops eight average characters apart, and
 * Scroll moves part of the picture in device pixels.
 */
#include "ui/graph_canvas_qt.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "common/text_encoding.h"

namespace harvold {
namespace {

// Default tab stops are eight average character widths apart.
constexpr int kTabStopCharacters = 8;

QRect ToQRect(const Rect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

QColor ToQColor(Colour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// Splitting an empty text still gives one empty line, so an empty block measures one line high.
std::vector<QString> TextLines(const std::string& text) {
    QString normalised = ChartText(text);
    // CR LF has to become LF before lone CRs are replaced: "a\r\nb" then gives two lines, where
    // the other order would make "a\n\nb" and three.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::vector<QString> lines;
    for (const QString& line : normalised.split(QLatin1Char('\n'))) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

QString ChartText(const std::string& text) {
    return QString::fromStdString(Windows1252ToUtf8(text));
}

// The metrics are copied from the painter's font now, so a later setFont on the painter changes
// nothing this canvas measures.
QtGraphCanvas::QtGraphCanvas(QPainter& painter, QImage* picture)
    : painter_(painter),
      picture_(picture),
      metrics_(painter.font()),
      tabStop_(kTabStopCharacters * metrics_.averageCharWidth()) {}

Size QtGraphCanvas::MeasureLine(const std::string& text) {
    return {metrics_.horizontalAdvance(ChartText(text)), metrics_.height()};
}

Size QtGraphCanvas::MeasureBlock(const std::string& text) {
    const std::vector<QString> lines = TextLines(text);
    int width = 0;
    for (const QString& line : lines) {
        width = std::max(width, ExpandedWidth(line, nullptr, 0, 0));
    }
    return {width, static_cast<int>(lines.size()) * metrics_.height()};
}

void QtGraphCanvas::Fill(const Rect& area, Colour colour) {
    painter_.fillRect(ToQRect(area), ToQColor(colour));
}

void QtGraphCanvas::Frame(const Rect& area, Colour colour) {
    if (area.Width() <= 0 || area.Height() <= 0) {
        return;
    }
    painter_.setPen(QPen(ToQColor(colour), 1));
    painter_.setBrush(Qt::NoBrush);
    // A one-pixel pen's drawRect covers width + 1 pixels, so taking 1 off keeps the outline inside
    // the area: a 10-wide area is drawn as width 9 and spans exactly 10 pixels.
    painter_.drawRect(QRect(area.left, area.top, area.Width() - 1, area.Height() - 1));
}

void QtGraphCanvas::Line(Point from, Point to, Colour colour, int width) {
    painter_.setPen(QPen(ToQColor(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter_.drawLine(from.x, from.y, to.x, to.y);
}

void QtGraphCanvas::Hatch(const Rect& area) {
    if (area.Width() <= 0 || area.Height() <= 0) {
        return;
    }
    // The transparent background leaves the pixels between the hatch lines as they were, and
    // restore keeps this pen and brush from affecting later calls.
    painter_.save();
    painter_.setBackgroundMode(Qt::TransparentMode);
    painter_.setPen(QPen(Qt::black, 1));
    painter_.setBrush(QBrush(Qt::black, Qt::FDiagPattern));
    painter_.drawRect(QRect(area.left, area.top, area.Width() - 1, area.Height() - 1));
    painter_.restore();
}

// Placed by hand at a baseline: far cheaper than the painter's text layout,
// which matters as every record redraws the value column.
void QtGraphCanvas::Text(const Rect& box, const std::string& text, HorizontalAlign horizontal,
                         VerticalAlign vertical, Colour colour) {
    const QString shown = ChartText(text);
    const int width = metrics_.horizontalAdvance(shown);
    int x = box.left;
    switch (horizontal) {
        case HorizontalAlign::Left:
            break;
        case HorizontalAlign::Centre:
            // Text wider than the box gives a negative offset: 120 wide in a 100-wide box starts
            // 10 to the left and spills over both sides.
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
    // The save, clip and restore happen only when the text does not fit, which keeps the usual
    // case cheap.
    const bool clipped = width > box.Width() || metrics_.height() > box.Height();
    if (clipped) {
        painter_.save();
        painter_.setClipRect(ToQRect(box));
    }
    painter_.setPen(ToQColor(colour));
    // drawText takes a baseline, so the ascent is added to the top worked out above.
    painter_.drawText(x, top + metrics_.ascent(), shown);
    if (clipped) {
        painter_.restore();
    }
}

void QtGraphCanvas::TextBlock(const Rect& box, const std::string& text) {
    painter_.save();
    painter_.setClipRect(ToQRect(box));
    painter_.setPen(Qt::black);
    int top = box.top;
    for (const QString& line : TextLines(text)) {
        ExpandedWidth(line, &painter_, box.left, top + metrics_.ascent());
        top += metrics_.height();
        // A last line that starts above the bottom is still drawn, cut off by the clip, and the
        // loop stops once the next line would start at or below the bottom.
        if (top >= box.bottom) {
            break;
        }
    }
    painter_.restore();
}

void QtGraphCanvas::Scroll(const Rect& source, Point target) {
    // Scroll reads picture_, so it needs a canvas made with a picture. The logical source is
    // scaled to device pixels: at a ratio of 1.5, left 10 and width 100 become 15 and 150.
    const qreal ratio = picture_->devicePixelRatio();
    const QRect device(qRound(source.left * ratio), qRound(source.top * ratio),
                       qRound(source.Width() * ratio), qRound(source.Height() * ratio));
    QImage part = picture_->copy(device);
    part.setDevicePixelRatio(ratio);
    // The part was copied before this fill, so it survives the whole picture being painted white,
    // and everything outside the target stays white.
    painter_.fillRect(QRectF(QPointF(0, 0), picture_->deviceIndependentSize()), Qt::white);
    painter_.drawImage(QPoint(target.x, target.y), part);
}

int QtGraphCanvas::ExpandedWidth(const QString& line, QPainter* painter, int left,
                                 int baseline) const {
    int x = 0;
    const QStringList pieces = line.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // With a zero average character width the tab stop is 0 and a tab adds no space, which
        // avoids dividing by zero.
        if (i > 0 && tabStop_ > 0) {
            // Moves to the next stop strictly past x: with 56-pixel stops, 30 becomes 56 and 56
            // becomes 112.
            x = (x / tabStop_ + 1) * tabStop_;
        }
        if (painter != nullptr) {
            painter->drawText(left + x, baseline, pieces[i]);
        }
        x += metrics_.horizontalAdvance(pieces[i]);
    }
    return x;
}

}  // namespace harvold
