/*
 * Builds each non-record line of a data file as a complete string with its CR LF. Header and
 * column texts come from the instrument's profile through ColumnText, with fixed fallback texts
 * for a model that lacks a layout for the direction. EscapeComment makes a comment fit on one line
 * and UnescapeComment reads it back. Lines that carry a path, banner or comment go through
 * FormatWithText, so that a '%' in that text is never taken for a directive.
 */
#include "datafile/data_file_lines.h"

#include <array>
#include <cstring>

#include "common/text_format.h"
#include "common/version.h"
#include "instrument/instrument_registry.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

// The model's column line for the direction; null when it has none.
const char* ColumnText(InstrumentType instrument, ConnectionMode mode) {
    // An unknown instrument id has no profile, and FileHeader then falls back to the unknown-type
    // texts.
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr) {
        return nullptr;
    }
    const std::string_view columns =
        mode == ConnectionMode::Transfer ? profile->transferColumns : profile->logColumns;
    // The profile's column lines are literals, so the view ends in a NUL.
    return columns.empty() ? nullptr : columns.data();
}

// Formats a format whose only string directive is one "%s" followed by plain
// text: the text goes in by concatenation so that any byte of it survives.
template <typename... Args>
std::string FormatWithText(const char* format, const std::string& text, Args... args) {
    // The format is split at its "%s": the head goes through FormatText with args, then the text
    // and the rest of the format after "%s" are appended unformatted. Every format passed here
    // holds one "%s", and nothing after it is a directive.
    const char* directive = std::strstr(format, "%s");
    const std::string head(format, directive);
    return FormatText(head.c_str(), args...) + text + (directive + 2);
}

}  // namespace

std::string SoftwareVersionLine() {
    // A major of 2 and a minor of 5 give ";SoftwareVersion=2.05".
    return FormatText(kSoftwareVersionFormat, kVersionMajor, kVersionMinor);
}

std::string ColumnLine(InstrumentType instrument, ConnectionMode mode) {
    const char* columns = ColumnText(instrument, mode);
    return columns ? columns : "";
}

std::string FileHeader(InstrumentType instrument, ConnectionMode mode) {
    const char* columns = ColumnText(instrument, mode);
    if (!columns) {
        return mode == ConnectionMode::Transfer ? kUnknownTransferHeader : kUnknownLogHeader;
    }
    // The three %s take the model's name, the version line and the column line; the column line
    // carries its own CR LF, so the header ends with it.
    return FormatText(mode == ConnectionMode::Transfer ? kTransferHeaderFormat : kLogHeaderFormat,
                      InstrumentName(instrument).c_str(), SoftwareVersionLine().c_str(), columns);
}

std::string RecordLine(const std::string& convertedRecord) {
    return convertedRecord + "\r\n";
}

std::string InstrumentLine(const std::string& bannerText) {
    return FormatWithText(kInstrumentLineFormat, bannerText);
}

std::string EscapeComment(const std::string& text) {
    std::string escaped;
    // A quarter of extra room covers a few escapes without reallocating; the string still grows if
    // more are needed.
    escaped.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // A typed backslash before n or t is doubled, so a typed "\n" is written as "\\n" and is
        // not read back as a line break.
        if (c == '\\' && (next == 'n' || next == 't')) {
            escaped += "\\\\";
        } else if (c == '\r' || c == '\n') {
            escaped += "\\n";
            // CR LF gives one "\n", not two; a lone CR or a lone LF gives one each.
            if (c == '\r' && next == '\n') {
                ++i;
            }
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string UnescapeComment(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The doubled form is tested before the single one, so "\\n" yields the typed backslash
        // and n rather than a backslash and a line break; a backslash before any other byte is
        // copied as it is.
        if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == '\\' &&
            (text[i + 2] == 'n' || text[i + 2] == 't')) {
            // A backslash-n or -t the user typed, escaped when written.
            out += '\\';
            out += text[i + 2];
            i += 2;
        } else if (text[i] == '\\' && i + 1 < text.size() &&
                   (text[i + 1] == 'n' || text[i + 1] == 't')) {
            // An escaped line break comes back as LF alone, whatever break was typed.
            out += text[i + 1] == 'n' ? '\n' : '\t';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string CommentLine(const std::string& text, const Clock& clock) {
    // The clock is read once, so the date and time in the stamp come from the same moment.
    const LocalDateTime now = clock.Now();
    return FormatWithText(kCommentLineFormat, EscapeComment(text), now.day, now.month, now.year,
                          now.hour, now.minute, now.second);
}

std::string DiagnosticsStartLines(InstrumentType instrument) {
    std::string lines = kDiagnosticsStartLine;
    for (int i = 0; i < VariableCatalogue::kDiagnosticsCount; ++i) {
        // The first label follows ';' and each later label follows a tab, so the labels form one
        // line after the start line.
        lines += i == 0 ? ';' : '\t';
        lines += VariableCatalogue::DiagnosticsLabel(instrument, i);
    }
    lines += "\r\n";
    return lines;
}

std::string DiagnosticsLine(const std::string& displayText, char decimalChar) {
    std::string line = displayText;
    for (char& c : line) {
        if (c == '.') {
            // Only '.' changes: "1.5\t2.0" with ',' gives "1,5\t2,0".
            c = decimalChar;
        }
    }
    line += "\r\n";
    return line;
}

std::string Wid7DataStartLines() {
    return std::string(kWid7DataStartLine) + std::string(kWid7ColumnLine);
}

std::string ContinuesInLine(const std::string& nextPath) {
    // FormatWithText puts the path in whole, so a '%' in a file name stays as written.
    return FormatWithText(kContinuesInFormat, nextPath);
}

std::string ContinuedFromLine(const std::string& previousPath) {
    return FormatWithText(kContinuedFromFormat, previousPath);
}

std::string TrailerLine(ConnectionMode mode, bool completed, int recordCount) {
    // A transfer's trailer reports the record count whether it completed or was stopped.
    if (mode == ConnectionMode::Transfer) {
        return FormatText(completed ? kReceivedTrailerFormat : kTransferStoppedTrailerFormat,
                          recordCount);
    }
    if (completed) {
        return FormatText(kLoggingStoppedTrailerFormat, recordCount);
    }
    // A log that did not complete gets no count, only the fixed cause text in brackets.
    return FormatText(kLoggingFailedTrailerFormat, kLoggingFailedCause);
}

}  // namespace harvold
