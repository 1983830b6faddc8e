#pragma once

#include <string>
#include <vector>

#include "graph/graph_canvas.h"

// A drawing surface that writes an SVG picture, for charts saved as vector
// graphics. Text is measured by another surface (the one the chart would be
// shown on), so the layout matches the picture on the screen; the texts are
// written in the named font at that size.

namespace harvold {

class SvgCanvas final : public GraphCanvas {
  public:
    SvgCanvas(int width, int height, GraphCanvas& measure, std::string fontFamily, int fontPixels);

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

    // The whole document, UTF-8 (texts are taken as Windows-1252, as the
    // data files hold them).
    std::string Document() const;

  private:
    // A text clipped to its box, its baseline `ascent` below `top`.
    void Place(const Rect& box, int x, int top, const std::string& anchor, const std::string& text,
               Colour colour);

    int width_;
    int height_;
    GraphCanvas& measure_;
    std::string fontFamily_;
    int fontPixels_;
    int clips_ = 0;
    std::vector<std::string> elements_;
};

}  // namespace harvold
