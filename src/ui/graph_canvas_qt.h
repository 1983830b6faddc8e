#pragma once

#include <QFontMetrics>
#include <QString>
#include <string>

#include "graph/graph_canvas.h"

class QImage;
class QPainter;

namespace harvold {

// A chart text (Windows-1252 bytes) as a widget shows it.
QString ChartText(const std::string& text);

// Renders a chart's drawing on a QPainter in the painter's font. The picture
// is needed only for scrolling, which copies part of it.
class QtGraphCanvas final : public GraphCanvas {
  public:
    QtGraphCanvas(QPainter& painter, QImage* picture);

    Size MeasureLine(const std::string& text) override;
    Size MeasureBlock(const std::string& text) override;
    void Fill(const Rect& area, Colour colour) override;
    void Frame(const Rect& area, Colour colour) override;
    void Line(Point from, Point to, Colour colour, int width) override;
    void Hatch(const Rect& area) override;
    void Text(const Rect& box, const std::string& text, HorizontalAlign horizontal,
              VerticalAlign vertical, Colour colour) override;
    void TextBlock(const Rect& box, const std::string& text) override;
    void Scroll(const Rect& source, Point target) override;

  private:
    // Width of a line with its tabs expanded; draws it too when a painter is given.
    int ExpandedWidth(const QString& line, QPainter* painter, int left, int baseline) const;

    QPainter& painter_;
    QImage* picture_;
    QFontMetrics metrics_;
    int tabStop_;
};

}  // namespace harvold
