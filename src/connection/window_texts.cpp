/*
 * Turns the connection engine's state into texts for the main window. WindowTitle tests capture
 * mode first, then whether a connection runs, then waiting, transfer and View Only, in that order,
 * and uses the first that holds; every title ends in the same suffix. AppendCaptureTail passes the
 * capture dialog's text through EscapedByte byte by byte, wraps it at the line width and trims it
 * to its last lines, so the text stays bounded however many chunks arrive.
 */
#include "connection/window_texts.h"

#include <algorithm>

#include "common/text_format.h"
#include "instrument/instrument_catalogue.h"

namespace harvold {
namespace {

constexpr const char* kTitleSuffix = " \u2014 Harvold";

// Only '/' separates directories; a path without one comes back whole, and "logs/run1.dat" gives
// "run1.dat".
std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Escapes one received byte for display; a line feed ends the line after it.
std::string EscapedByte(unsigned char byte) {
    switch (byte) {
        case '\0':
            return "#";
        case '\r':
            // CR and LF keep a visible escape and also add a real line break, so the display
            // breaks where the instrument's line did.
            return "\\r\n";
        case '\n':
            return "\\n\n";
        case '\t':
            return "\\t";
        case '\\':
            return "\\\\";
        default:
            break;
    }
    // Every other control byte, and every byte from 0x7F up, shows as two hex digits: byte 0x01
    // gives "\x01".
    if (byte < 0x20 || byte >= 0x7F) {
        return FormatText("\\x%02X", byte);
    }
    return std::string(1, static_cast<char>(byte));
}

}  // namespace

std::string WindowTitle(const ConnectionState& state, bool running) {
    const std::string name = InstrumentName(state.instrument);
    std::string title;
    // Capture mode takes precedence over every other state, whether or not a connection runs.
    if (state.captureMode) {
        title = FormatText("Capturing from Com %d", state.comPort);
    } else if (!running) {
        title = FormatText("%s on Com %d", name.c_str(), state.comPort);
    } else if (state.waitingForDevice) {
        title = FormatText("Waiting for %s on Com %d", name.c_str(), state.comPort);
        if (state.loggingOption != LoggingOption::ViewOnly) {
            title += ", logging to " + FileName(state.datPath);
        }
    } else if (state.mode == ConnectionMode::Transfer) {
        title = "Transfer from " + name;
    } else if (state.loggingOption == LoggingOption::ViewOnly) {
        title = FormatText("Viewing %s on Com %d", name.c_str(), state.comPort);
    } else {
        title = "Logging " + name + " to " + FileName(state.datPath);
    }
    return title + kTitleSuffix;
}

std::string ReviewWindowTitle(const std::string& path, size_t fileCount) {
    std::string title = "Reviewing " + FileName(path);
    if (fileCount > 1) {
        title += FormatText(" (whole run, %zu files)", fileCount);
    }
    return title + kTitleSuffix;
}

std::string ViewOnlyEndStatus(int recordsShown) {
    return FormatText("Viewing Stopped after %d record(s) shown; View Only keeps none",
                      recordsShown);
}

void AppendCaptureTail(std::string& tail, std::string_view chunk, int maxLines, int lineLength) {
    // A width below 8 is raised to 8, which still fits the longest escape, four characters such as
    // "\x1B".
    const size_t width = static_cast<size_t>(std::max(lineLength, 8));
    for (const char byte : chunk) {
        // A line ends at CR, LF or CR LF, whichever the instrument sends.
        if (byte == '\n' && tail.ends_with("\\r\n")) {
            // When LF follows CR, the break that CR added is dropped so that the pair ends a
            // single line: "\r" plus break, then "\n" plus break, becomes "\r\n" plus one break.
            tail.pop_back();
        }
        const std::string shown = EscapedByte(static_cast<unsigned char>(byte));
        // The start of the last, unfinished line; 0 while the tail holds no break yet.
        const size_t lineStart = tail.rfind('\n') == std::string::npos ? 0 : tail.rfind('\n') + 1;
        // An escape is never split across lines.
        if (tail.size() - lineStart + shown.size() > width && tail.size() > lineStart) {
            // A break is added only to a line that already holds something, so no empty line is
            // made.
            tail += '\n';
        }
        tail += shown;
    }
    // Keep the last lines, counting a line still being filled as one.
    int lines = 0;
    // Counting back from the end, each break before the last byte ends a kept line, and a break
    // that ends the tail is not counted; at the maxLines-th break everything before it goes. With
    // maxLines 2, "a\nb\nc" counts the break after b, then the one after a, erases "a\n" and
    // leaves "b\nc".
    for (size_t at = tail.size(); at > 0; --at) {
        if (tail[at - 1] == '\n' && at != tail.size() && ++lines >= maxLines) {
            tail.erase(0, at);
            break;
        }
    }
}

}  // namespace harvold
