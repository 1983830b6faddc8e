/*
 * Builds an SVG picture by appending one element string per drawing call to elements_, in call
 * order, so later calls paint over earlier ones. Document then wraps them in the root element
 * together with the hatch pattern they may refer to. Text sizes come from the measuring canvas
 * given at construction, which must outlive this one because only a reference is kept. All text
 * drawing ends in Place, which clips each text to its box. Scroll is the only call that rewrites
 * what is already recorded.
 */
#include "graph/svg_canvas.h"

#include <algorithm>
#include <utility>

#include "common/text_encoding.h"
#include "common/text_format.h"

namespace harvold {
namespace {

// Lower-case hex, two digits per channel: red 255, green 128 and blue 0 give "#ff8000".
std::string Rgb(Colour colour) {
    return FormatText("#%02x%02x%02x", colour.red, colour.green, colour.blue);
}

// Character data and attribute values: markup characters escaped, and the
// control characters XML does not allow left out.
std::string Escaped(const std::string& text) {
    std::string out;
    // Converting before escaping means the test below sees UTF-8 bytes. The cast keeps bytes of
    // 0x80 and above, which a signed char would make negative and drop. A tab becomes a space, and
    // every other byte below 0x20, CR and LF included, is left out.
    for (const char c : Windows1252ToUtf8(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20) {
                    out += c;
                } else if (c == '\t') {
                    out += ' ';
                }
        }
    }
    return out;
}

// CR, LF and CRLF each end a line, with the pair counting once. The list starts with one empty
// line, so empty text gives one empty line and a trailing break gives a trailing empty one:
// "a\r\nb\n" yields "a", "b" and "".
std::vector<std::string> BlockLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

}  // namespace

SvgCanvas::SvgCanvas(int width, int height, GraphCanvas& measure, std::string fontFamily,
                     int fontPixels)
    : width_(width),
      height_(height),
      measure_(measure),
      fontFamily_(std::move(fontFamily)),
      fontPixels_(fontPixels) {}

Size SvgCanvas::MeasureLine(const std::string& text) {
    return measure_.MeasureLine(text);
}

Size SvgCanvas::MeasureBlock(const std::string& text) {
    return measure_.MeasureBlock(text);
}

void SvgCanvas::Fill(const Rect& area, Colour colour) {
    if (area.Width() <= 0 || area.Height() <= 0) {
        return;
    }
    elements_.push_back(FormatText(R"(<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>)",
                                   area.left, area.top, area.Width(), area.Height(),
                                   Rgb(colour).c_str()));
}

void SvgCanvas::Frame(const Rect& area, Colour colour) {
    if (area.Width() <= 0 || area.Height() <= 0) {
        return;
    }
    // The half-pixel offsets and the sizes one less put a one-pixel stroke on the centres of the
    // area's outer pixels. For an area 10 wide, the stroke runs from left to left plus 10 and
    // stays inside the area.
    elements_.push_back(
        FormatText(R"(<rect x="%d.5" y="%d.5" width="%d" height="%d" fill="none" stroke="%s"/>)",
                   area.left, area.top, area.Width() - 1, area.Height() - 1, Rgb(colour).c_str()));
}

void SvgCanvas::Line(Point from, Point to, Colour colour, int width) {
    // Pixel centres, with round caps: a line of one point is a dot.
    elements_.push_back(FormatText(R"(<line x1="%d.5" y1="%d.5" x2="%d.5" y2="%d.5" stroke="%s" )"
                                   R"(stroke-width="%d" stroke-linecap="round"/>)",
                                   from.x, from.y, to.x, to.y, Rgb(colour).c_str(),
                                   std::max(1, width)));
}

void SvgCanvas::Hatch(const Rect& area) {
    if (area.Width() <= 0 || area.Height() <= 0) {
        return;
    }
    elements_.push_back(FormatText(
        R"x(<rect x="%d.5" y="%d.5" width="%d" height="%d" fill="url(#hatch)" stroke="#000000"/>)x",
        area.left, area.top, area.Width() - 1, area.Height() - 1));
}

void SvgCanvas::Place(const Rect& box, int x, int top, const std::string& anchor,
                      const std::string& text, Colour colour) {
    if (box.Width() <= 0 || box.Height() <= 0 || text.empty()) {
        return;
    }
    // The baseline sits at four fifths of the line: near enough to the
    // ascent of common screen fonts.
    const int baseline = top + fontPixels_ * 4 / 5;
    // A nested svg with hidden overflow clips the text to its box, so the text's coordinates are
    // relative to the box. With 15-pixel text the baseline falls 12 below top.
    elements_.push_back(FormatText(
        R"(<svg x="%d" y="%d" width="%d" height="%d" overflow="hidden">)"
        R"(<text x="%d" y="%d" text-anchor="%s" fill="%s" xml:space="preserve">%s</text></svg>)",
        box.left, box.top, box.Width(), box.Height(), x - box.left, baseline - box.top,
        anchor.c_str(), Rgb(colour).c_str(), Escaped(text).c_str()));
}

void SvgCanvas::Text(const Rect& box, const std::string& text, HorizontalAlign horizontal,
                     VerticalAlign vertical, Colour colour) {
    // Centring uses integer halving, so an odd spare pixel goes below the text. Bottom puts the
    // line's foot on box.bottom. Text taller than the box gets a negative offset and is clipped by
    // Place.
    const int height = MeasureLine(text).height;
    int top = box.top;
    if (vertical == VerticalAlign::Centre) {
        top += (box.Height() - height) / 2;
    } else if (vertical == VerticalAlign::Bottom) {
        top = box.bottom - height;
    }
    switch (horizontal) {
        case HorizontalAlign::Left:
            Place(box, box.left, top, "start", text, colour);
            break;
        case HorizontalAlign::Centre:
            Place(box, box.left + box.Width() / 2, top, "middle", text, colour);
            break;
        case HorizontalAlign::Right:
            Place(box, box.right, top, "end", text, colour);
            break;
    }
}

void SvgCanvas::TextBlock(const Rect& box, const std::string& text) {
    // Every line gets the height of "X" and is drawn in black below the last. Lines past the
    // bottom are clipped away, and empty lines take a row but draw nothing.
    const int lineHeight = MeasureLine("X").height;
    int top = box.top;
    for (const std::string& line : BlockLines(text)) {
        Place(box, box.left, top, "start", line, kBlack);
        top += lineHeight;
    }
}

void SvgCanvas::Scroll(const Rect& source, Point target) {
    // What was drawn so far, cut to the source and moved; white elsewhere.
    const int clip = ++clips_;
    // Each scroll gets a fresh clip id: s1, s2 and so on. The clip lies inside the translated
    // group, so it is in the coordinates the drawing had before the move. For example, a source
    // left of 10 and a target x of 4 move it by -6.
    std::string moved =
        FormatText(R"(<clipPath id="s%d"><rect x="%d" y="%d" width="%d" height="%d"/></clipPath>)"
                   R"x(<g transform="translate(%d %d)"><g clip-path="url(#s%d)">)x",
                   clip, source.left, source.top, source.Width(), source.Height(),
                   target.x - source.left, target.y - source.top, clip);
    for (const std::string& element : elements_) {
        moved += element;
    }
    moved += "</g></g>";
    // Clearing first and then filling puts the white background ahead of the moved group, so the
    // group paints over it.
    elements_.clear();
    Fill({0, 0, width_, height_}, kWhite);
    elements_.push_back(std::move(moved));
}

std::string SvgCanvas::Document() const {
    // Width, height and viewBox are equal, so one unit is one pixel. The hatch is an 8-pixel tile
    // with one diagonal stroke.
    std::string out = FormatText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
        "viewBox=\"0 0 %d %d\" font-family=\"%s\" font-size=\"%dpx\">\n"
        "<defs><pattern id=\"hatch\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">"
        "<path d=\"M0 8 L8 0\" stroke=\"#000000\" stroke-width=\"1\"/></pattern></defs>\n",
        width_, height_, width_, height_, Escaped(fontFamily_).c_str(), fontPixels_);
    for (const std::string& element : elements_) {
        out += element;
        out += '\n';
    }
    out += "</svg>\n";
    return out;
}

}  // namespace harvold
