/*
 * Converts text between UTF-8 and single-byte Windows-1252. Utf8ToWindows1252 walks the input with
 * DecodeUtf8, which accepts only shortest-form sequences of valid code points, and maps each code
 * point through ToWindows1252. Windows1252ToUtf8 turns each byte into a code point and encodes it
 * with AppendUtf8. Both directions consult kHighControls only for bytes 0x80..0x9F; every other
 * byte stands for the code point of the same value.
 */
#include "common/text_encoding.h"

#include <array>
#include <cstdint>

namespace harvold {
namespace {

// Code points of the bytes 0x80..0x9F; 0 where the code page defines none.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Code points below 0x80 and from 0xA0 to 0xFF are their own byte; only the rest are searched, and
// a match at index i is the byte 0x80 + i. U+00E9 returns 0xE9 at once, while U+4E00 finds no
// entry and becomes '?'.
char ToWindows1252(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        return static_cast<char>(code);
    }
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == code) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

// Decodes one UTF-8 sequence at text[pos]; returns its length, or 0 when the
// bytes there are not a valid, shortest-form sequence.
size_t DecodeUtf8(const std::string& text, size_t pos, char32_t& code) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Tested before any continuation byte is read, so a sequence cut off by the end of text reads
    // nothing past it and yields 0.
    if (pos + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. 0xC3 0xA9 gives (3 << 6) | 0x29
    // = 0xE9, at least 0x80, so length 2; 0xC0 0x80 gives 0, below 0x80, so 0.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Writes one to three bytes, so it covers code points below 0x10000 only; Windows1252ToUtf8 passes
// nothing larger.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string Utf8ToWindows1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t code = 0;
        const size_t length = DecodeUtf8(text, pos, code);
        // Each byte that does not start a valid sequence becomes one '?', and decoding restarts at
        // the very next byte.
        if (length == 0) {
            out += '?';
            ++pos;
            continue;
        }
        out += ToWindows1252(code);
        pos += length;
    }
    return out;
}

std::string Windows1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x80 && byte < 0xA0) {
            const char32_t code = kHighControls[byte - 0x80];
            AppendUtf8(out, code != 0 ? code : char32_t{0xFFFD});
        } else {
            AppendUtf8(out, byte);
        }
    }
    return out;
}

}  // namespace harvold
