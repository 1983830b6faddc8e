#include "datafile/data_file_lines.h"

#include <array>
#include <cstring>

#include "common/text_format.h"
#include "common/version.h"
#include "instrument/model_tables.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

constexpr const char* kKolva3TransferColumns =
    ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tCO2 Diff\tPAR\tmb Ref\tmb Diff\tAir "
    "Temp\tLeaf Area\tFlow\tEvap\tGS\tLTCal\tLeaf Temp\tPN\tCi\r\n";
constexpr const char* kMab6Columns =
    ";Channel\tMAB ID\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tAnT\tInput 1\tInput "
    "2\tInput 3\tInput 4\tInput 5\tATMP\tECode\r\n";
// Shared with the block fences of a DYK-2 transfer.
constexpr const char* kWid7Columns = kWid7ColumnLine.data();
constexpr const char* kVoqTransferColumns =
    ";Plot\tRecord\tDay\tMonth\tHour\tMinute\tCO2 Ref\tCO2 Diff\tPAR\tmb Ref\tmb Diff\tAir "
    "Temp\tLeaf Area\tFlow\tEvap\tGS\tLeaf Temp\tPN\tC Int\r\n";
// The live VOQ record carries the air pressure as well.
constexpr const char* kVoqLogColumns =
    ";Plot\tRecord\tDay\tMonth\tHour\tMinute\tCO2 Ref\tCO2 Diff\tPAR\tmb Ref\tmb Diff\tAir "
    "Temp\tLeaf Area\tFlow\tEvap\tGS\tLeaf Temp\tPN\tC Int\tATMP\r\n";
constexpr const char* kDyk2Columns =
    ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tEvap\tRHT\tPAR\tmbIn\tTemp\tmbOut\tFlow\tGs\tIn"
    "put G\tInput H\tATMP\tProbe Type\r\n";
constexpr const char* kLun3LogColumns =
    ";Day\tMonth\tHour\tMinute\tSecond\tCO2 Zero\tCO2M\tCO2Conc\tAnT\tRH\tRHT\tInput A\tInput "
    "B\tInput C\tInput D\tInput E\tATMP\r\n";

struct ColumnRow {
    const char* transfer;  // nullptr: the model cannot do this direction
    const char* log;
};

// Rows in InstrumentType order.
constexpr auto kColumnLines = std::to_array<ColumnRow>({
    {kKolva3TransferColumns, nullptr},
    {kMab6Columns, kMab6Columns},
    {kWid7Columns, kWid7Columns},
    {kVoqTransferColumns, kVoqLogColumns},
    {nullptr, kLun3LogColumns},
    {kDyk2Columns, kDyk2Columns},
});
static_assert(OneRowPerModel(kColumnLines));

const char* ColumnText(InstrumentType instrument, ConnectionMode mode) {
    if (!IsKnownInstrument(instrument)) {
        return nullptr;
    }
    const ColumnRow& row = kColumnLines[ModelIndex(instrument)];
    return mode == ConnectionMode::Transfer ? row.transfer : row.log;
}

// Formats a format whose only string directive is one "%s" followed by plain
// text: the text goes in by concatenation so that any byte of it survives.
template <typename... Args>
std::string FormatWithText(const char* format, const std::string& text, Args... args) {
    const char* directive = std::strstr(format, "%s");
    const std::string head(format, directive);
    return FormatText(head.c_str(), args...) + text + (directive + 2);
}

}  // namespace

std::string SoftwareVersionLine() {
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
    escaped.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\\' && (next == 'n' || next == 't')) {
            escaped += "\\\\";
        } else if (c == '\r' || c == '\n') {
            escaped += "\\n";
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
        if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == '\\' &&
            (text[i + 2] == 'n' || text[i + 2] == 't')) {
            // A backslash-n or -t the user typed, escaped when written.
            out += '\\';
            out += text[i + 2];
            i += 2;
        } else if (text[i] == '\\' && i + 1 < text.size() &&
                   (text[i + 1] == 'n' || text[i + 1] == 't')) {
            out += text[i + 1] == 'n' ? '\n' : '\t';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string CommentLine(const std::string& text, const Clock& clock) {
    const LocalDateTime now = clock.Now();
    return FormatWithText(kCommentLineFormat, EscapeComment(text), now.day, now.month, now.year,
                          now.hour, now.minute, now.second);
}

std::string DiagnosticsStartLines(InstrumentType instrument) {
    std::string lines = kDiagnosticsStartLine;
    for (int i = 0; i < VariableCatalogue::kDiagnosticsCount; ++i) {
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
            c = decimalChar;
        }
    }
    line += "\r\n";
    return line;
}

std::string Wid7DataStartLines() {
    return std::string(kWid7DataStartLine) + kWid7Columns;
}

std::string ContinuesInLine(const std::string& nextPath) {
    return FormatWithText(kContinuesInFormat, nextPath);
}

std::string ContinuedFromLine(const std::string& previousPath) {
    return FormatWithText(kContinuedFromFormat, previousPath);
}

std::string TrailerLine(ConnectionMode mode, bool completed, int recordCount) {
    if (mode == ConnectionMode::Transfer) {
        return FormatText(completed ? kReceivedTrailerFormat : kTransferStoppedTrailerFormat,
                          recordCount);
    }
    if (completed) {
        return FormatText(kLoggingStoppedTrailerFormat, recordCount);
    }
    return FormatText(kLoggingFailedTrailerFormat, kLoggingFailedCause);
}

}  // namespace harvold
