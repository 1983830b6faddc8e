/*
 * A GraphCanvas that records every drawing call as an Op in `ops` and measures text with fixed
 * metrics, so tests can work out layouts by hand. A test paints through a model, usually after
 * clearing `ops`, then picks the calls it cares about with Of, Strokes or Texts.
 */
#pragma once

#include <string>
#include <vector>

#include "graph/graph_canvas.h"

namespace harvold {

// A surface that keeps every drawing call, with a fixed-pitch font: each
// character 6 pixels wide, lines 12 pixels high, tab stops every 48 pixels.
class RecordingCanvas final : public GraphCanvas {
  public:
    static constexpr int kCharWidth = 6;
    static constexpr int kLineHeight = 12;
    static constexpr int kTabStop = 48;

    // One kind for each drawing override.
    enum class Kind { Fill, Frame, Line, Hatch, Text, TextBlock, Scroll };
    // Fields a call does not use keep their defaults; Scroll keeps its target in `to`.
    struct Op {
        Kind kind;
        Rect rect;
        Point from;
        Point to;
        Colour colour;
        // 1 for frames, the pen width for lines, 0 otherwise.
        int width = 0;
        std::string text;
    };

    // Counts every character, tabs and line breaks included, as one 6-pixel cell.
    Size MeasureLine(const std::string& text) override {
        return {kCharWidth * static_cast<int>(text.size()), kLineHeight};
    }
    // For example "\tab" is 48 + 2 * 6 = 60 wide and 12 high; "a\r\nb" is two lines, 24 high,
    // since a '\r' before '\n' is skipped; empty text gives {0, 12}.
    Size MeasureBlock(const std::string& text) override {
        int width = 0;
        int lines = 1;
        int x = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                continue;
            }
            if (text[i] == '\n' || text[i] == '\r') {
                ++lines;
                x = 0;
            } else if (text[i] == '\t') {
                // A tab always advances to the next multiple of 48, so a tab at x = 48 goes to 96.
                x = (x / kTabStop + 1) * kTabStop;
            } else {
                x += kCharWidth;
            }
            // The widest line sets the width.
            width = std::max(width, x);
        }
        return {width, lines * kLineHeight};
    }
    void Fill(const Rect& area, Colour colour) override {
        ops.push_back({Kind::Fill, area, {}, {}, colour, 0, {}});
    }
    void Frame(const Rect& area, Colour colour) override {
        ops.push_back({Kind::Frame, area, {}, {}, colour, 1, {}});
    }
    void Line(Point from, Point to, Colour colour, int width) override {
        ops.push_back({Kind::Line, {}, from, to, colour, width, {}});
    }
    void Hatch(const Rect& area) override { ops.push_back({Kind::Hatch, area, {}, {}, {}, 0, {}}); }
    void Text(const Rect& box, const std::string& text, HorizontalAlign, VerticalAlign,
              Colour colour) override {
        ops.push_back({Kind::Text, box, {}, {}, colour, 0, text});
    }
    void TextBlock(const Rect& box, const std::string& text) override {
        // TextBlock takes no colour, so its op is recorded in black.
        ops.push_back({Kind::TextBlock, box, {}, {}, kBlack, 0, text});
    }
    void Scroll(const Rect& source, Point target) override {
        ops.push_back({Kind::Scroll, source, {}, target, {}, 0, {}});
    }

    std::vector<Op> Of(Kind kind) const {
        std::vector<Op> found;
        for (const Op& op : ops) {
            if (op.kind == kind) {
                found.push_back(op);
            }
        }
        return found;
    }
    // Lines drawn with a trace pen, in drawing order.
    std::vector<Op> Strokes(int width) const {
        std::vector<Op> found;
        for (const Op& op : Of(Kind::Line)) {
            if (op.width == width) {
                found.push_back(op);
            }
        }
        return found;
    }
    // Only Text ops; TextBlock contents are not included.
    std::vector<std::string> Texts() const {
        std::vector<std::string> found;
        for (const Op& op : Of(Kind::Text)) {
            found.push_back(op.text);
        }
        return found;
    }

    std::vector<Op> ops;
};

}  // namespace harvold
