#pragma once

#include <cstdint>
#include <string>

// What the live display's model needs from a drawing surface. The model decides
// every rectangle, line and text; a surface only renders them, so the whole
// chart logic can be exercised without a window toolkit.

namespace harvold {

struct Point {
    int x = 0;
    int y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

// Edges as a window system keeps them: right and bottom lie just outside.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    Rect Shrunk(int by) const { return {left + by, top + by, right - by, bottom - by}; }
    bool operator==(const Rect&) const = default;
};

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Colour&) const = default;
};

inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kGrey{128, 128, 128};

enum class HorizontalAlign { Left, Centre, Right };
enum class VerticalAlign { Top, Centre, Bottom };

class GraphCanvas {
  public:
    virtual ~GraphCanvas() = default;

    // Extent of one line of text in the display font.
    virtual Size MeasureLine(const std::string& text) = 0;
    // Extent of text broken only at its line breaks, with tabs expanded.
    virtual Size MeasureBlock(const std::string& text) = 0;

    virtual void Fill(const Rect& area, Colour colour) = 0;
    // One-pixel outline just inside the rectangle.
    virtual void Frame(const Rect& area, Colour colour) = 0;
    // Both end points are drawn.
    virtual void Line(Point from, Point to, Colour colour, int width) = 0;
    // Black forward-diagonal hatch on a transparent background, outlined in black.
    virtual void Hatch(const Rect& area) = 0;
    // One line of text aligned in the box and clipped to it.
    virtual void Text(const Rect& box, const std::string& text, HorizontalAlign horizontal,
                      VerticalAlign vertical, Colour colour) = 0;
    // Text from the box's top-left corner, broken only at its line breaks, tabs
    // expanded, clipped to the box.
    virtual void TextBlock(const Rect& box, const std::string& text) = 0;
    // Copies the source part of the picture aside, clears the whole picture to
    // white and puts the part back with its top-left corner at the target.
    virtual void Scroll(const Rect& source, Point target) = 0;
};

}  // namespace harvold
