#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harvold::reference {

// The data-file line rules read one byte at a time, as a reference for the
// buffered reader: CR LF ends a line, a CR takes the byte after it into the
// line whatever it is, the end of the file ends the last line, and the text
// stops at its first NUL. Returns the line starting at `pos` and moves `pos`
// past it; `pos` stays put only at the end of the file.
inline std::string ReferenceLine(std::string_view file, size_t& pos, bool& atEnd) {
    const size_t start = pos;
    bool crLf = false;
    atEnd = false;
    for (;;) {
        if (pos >= file.size()) {
            atEnd = true;
            break;
        }
        if (file[pos++] != '\r') {
            continue;
        }
        if (pos >= file.size()) {
            atEnd = true;
            break;
        }
        if (file[pos++] == '\n') {
            crLf = true;
            atEnd = pos == file.size();
            break;
        }
    }
    std::string text(file.substr(start, pos - start - (crLf ? 2 : 0)));
    return text.substr(0, text.find('\0'));
}

}  // namespace harvold::reference
