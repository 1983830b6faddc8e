/*
 * SvgCanvas is checked as a writer that turns drawing calls into one SVG string. It hands text
 * measurement to the canvas it is given. Fills, lines and text become elements, and Document()
 * wraps them in an XML declaration and a root svg element that closes with a newline. The single
 * test makes a fixed series of calls and then searches the finished string for each piece of
 * expected markup.
 */
#include "graph/svg_canvas.h"

#include <gtest/gtest.h>

#include <string>

#include "graph/recording_canvas.h"

namespace harvold {
namespace {

// Each search restarts one character after the last match, so overlapping matches are counted:
// "aaa" holds "aa" twice.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(SvgCanvasTest, WritesEachCallAsAnElementWithItsTextEscapedAndClipped) {
    RecordingCanvas measure;
    SvgCanvas svg(300, 200, measure, "Sans & Co", 12);
    // Measuring goes to the canvas passed in, so both report the same width for the same text.
    EXPECT_EQ(svg.MeasureLine("abc"), measure.MeasureLine("abc"));
    svg.Fill({0, 0, 300, 200}, kWhite);
    svg.Fill({5, 5, 5, 50}, kBlack);  // empty: nothing drawn
    svg.Line({10, 20}, {30, 40}, {255, 0, 16}, 3);
    svg.Text({10, 10, 60, 22},
             "a<b & \"c\"\x01 \xb0"
             "C",
             HorizontalAlign::Right, VerticalAlign::Top, kBlack);
    svg.TextBlock({0, 100, 300, 200}, "one\r\ntwo");
    const std::string doc = svg.Document();
    EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(doc.find(R"(width="300" height="200")"), std::string::npos);
    EXPECT_NE(doc.find(R"(font-family="Sans &amp; Co")"), std::string::npos);
    // Only the first Fill writes a rect. Boxes are left, top, right, bottom, so {5, 5, 5, 50} has
    // zero width and is dropped.
    EXPECT_EQ(Count(doc, "<rect "), 1u);
    // Each end point moves by half a pixel, so 10 becomes 10.5, and the colour {255, 0, 16} is
    // written as #ff0010.
    EXPECT_NE(doc.find(R"(<line x1="10.5" y1="20.5" x2="30.5" y2="40.5" stroke="#ff0010" )"
                       R"(stroke-width="3")"),
              std::string::npos);
    // Markup escaped, a control character dropped, Windows-1252 as UTF-8,
    // anchored at the box's right edge inside a clipping viewport.
    EXPECT_NE(doc.find(R"(<svg x="10" y="10" width="50" height="12" overflow="hidden">)"
                       R"(<text x="50" y="9" text-anchor="end")"),
              std::string::npos);
    // Inside the text, the characters <, & and the quote become entities, the 0x01 byte is gone,
    // and the single byte 0xB0 becomes the two bytes 0xC2 0xB0.
    EXPECT_NE(doc.find(">a&lt;b &amp; &quot;c&quot; \xc2\xb0"
                       "C</text>"),
              std::string::npos);
    // TextBlock splits at the CRLF and writes each line as its own text element. The second line
    // sits lower, at y = 21, and is anchored at the start.
    EXPECT_NE(doc.find(">one</text>"), std::string::npos);
    EXPECT_NE(doc.find(R"(y="21" text-anchor="start" fill="#000000" xml:space="preserve">two)"),
              std::string::npos);
    // The document ends with the closing root tag and a newline, which is exactly seven
    // characters.
    EXPECT_EQ(doc.substr(doc.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace harvold
