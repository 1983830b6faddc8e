/*
 * Escapes the bytes a terminal would act on as "\x" followed by two lowercase hex digits, so ESC
 * (0x1B) becomes "\x1b"; every other byte is copied unchanged.
 */
#include "common/text_escape.h"

namespace harvold {
namespace {

bool NeedsEscape(unsigned char c) {
    switch (c) {
        case 0x7F:
        case 0x81:
        case 0x8D:
        case 0x8F:
        case 0x90:
        case 0x9D:
            return true;
        default:
            return c < 0x20 && c != '\t';
    }
}

}  // namespace

std::string EscapeControls(std::string_view text, char keep) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // keep is tested before NeedsEscape, so it passes through even when it would otherwise be
        // escaped.
        if (c == keep || !NeedsEscape(byte)) {
            out += c;
            continue;
        }
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

}  // namespace harvold
