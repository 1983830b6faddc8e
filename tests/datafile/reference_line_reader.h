#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harvold::reference {

// The data-file line rules read one byte at a time, as a reference for the
// buffered reader: LF ends a line, and a CR just before it is part of the
// line end (CR LF as written here, LF alone from other tools); any other CR
// belongs to the line; the end of the file ends the last line, and the text
// stops at its first NUL. Returns the line starting at `pos` and moves `pos`
// past it; `pos` stays put only at the end of the file.
inline std::string ReferenceLine(std::string_view file, size_t& pos, bool& atEnd) {
    const size_t start = pos;
    bool lf = false;
    atEnd = false;
    for (;;) {
        if (pos >= file.size()) {
            atEnd = true;
            break;
        }
        if (file[pos++] == '\n') {
            lf = true;
            atEnd = pos == file.size();
            break;
        }
    }
    size_t length = pos - start - (lf ? 1 : 0);
    if (lf && length > 0 && file[start + length - 1] == '\r') {
        --length;
    }
    std::string text(file.substr(start, length));
    return text.substr(0, text.find('\0'));
}

}  // namespace harvold::reference
