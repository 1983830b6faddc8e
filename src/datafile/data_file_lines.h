#pragma once

#include <string>
#include <string_view>

#include "common/clock.h"
#include "instrument/instrument_catalogue.h"
#include "instrument/record_formats.h"

// Every line the program writes into a data file (.dat) other than the
// converted records themselves: headers, column lines, markers, comments and
// trailers. The DYK-2 block fences kWid7DataStartLine and kWid7DataEndLine
// come with the record formats, which write them. Each text is returned
// complete with its CR LF, ready for DataFileWriter::WriteData. The format
// strings are the file format other tools read back: keep them byte for byte.

namespace harvold {

inline constexpr const char* kSoftwareVersionFormat = ";SoftwareVersion=%d.%02d";
inline constexpr const char* kTransferHeaderFormat = ";%s Data\r\n%s\r\n%s";
inline constexpr const char* kLogHeaderFormat = ";Logged %s Data\r\n%s\r\n%s";
inline constexpr const char* kUnknownTransferHeader = "Unknown Header Type\r\n";
inline constexpr const char* kUnknownLogHeader = "Unknown / Invalid Header Type\r\n";

inline constexpr const char* kInstrumentLineFormat = ";Instrument=%s\r\n";
inline constexpr const char* kCommentLineFormat = ";Comment=%02d/%02d/%d %02d:%02d:%02d\t%s\r\n";
inline constexpr const char* kDiagnosticsStartLine = ";Diagnostics=Start\r\n";
inline constexpr const char* kDiagnosticsEndLine = ";Diagnostics=End\r\n";
inline constexpr const char* kContinuesInFormat = ";RecordingContinuesIn=%s\r\n";
inline constexpr const char* kContinuedFromFormat = ";RecordingContinuedFrom=%s\r\n";

inline constexpr const char* kReceivedTrailerFormat = ";Received %d record(s)\r\n";
inline constexpr const char* kTransferStoppedTrailerFormat =
    ";Transfer Stopped after %d record(s)\r\n";
inline constexpr const char* kLoggingStoppedTrailerFormat =
    ";Logging Stopped after %d record(s)\r\n";
inline constexpr const char* kLoggingFailedTrailerFormat = ";Logging Stopped [%s]\r\n";
inline constexpr const char* kLoggingFailedCause = "Error";

// The label line that follows ";Diagnostics=Start" in the files of every
// model whose profile has diagnostics blocks.
inline constexpr const char* kDiagnosticsColumnLine =
    ";CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC\tmvD\tmvE\tATMP\r\n";

// ";SoftwareVersion=" and the program version as major.minor, without a line end.
std::string SoftwareVersionLine();

// The column line (ending in CR LF) of a model and direction; empty when the
// model has no file layout for that direction (or the id is unknown).
std::string ColumnLine(InstrumentType instrument, ConnectionMode mode);

// The first text of every data file: title line, version line and column
// line; "Unknown Header Type\r\n" / "Unknown / Invalid Header Type\r\n" for a
// model without a layout for the direction.
std::string FileHeader(InstrumentType instrument, ConnectionMode mode);

// A converted record as a file line.
std::string RecordLine(const std::string& convertedRecord);

// The banner of a log: short name, serial number and version separated by tabs.
std::string InstrumentLine(const std::string& bannerText);

// Makes a comment safe for one line: a typed backslash-n or backslash-t gets
// a second backslash, then a line break (CR LF, or a lone CR or LF) becomes
// backslash-n and a tab becomes backslash-t.
std::string EscapeComment(const std::string& text);
// The comment text EscapeComment wrote back as it was typed, line breaks as LF.
std::string UnescapeComment(std::string_view text);

// ";Comment=dd/mm/yyyy hh:mm:ss\t<escaped text>\r\n", stamped with the
// clock's local time. Escapes the text itself; the text's bytes are otherwise
// kept as they are (a NUL does not cut it short).
std::string CommentLine(const std::string& text, const Clock& clock);

// ";Diagnostics=Start\r\n" followed by ";", the instrument's eleven
// diagnostics labels separated by tabs, and CR LF.
std::string DiagnosticsStartLines(InstrumentType instrument);

// A diagnostics record as a file line: the tab-separated display text of a
// "D" line with every '.' written as decimalChar.
std::string DiagnosticsLine(const std::string& displayText, char decimalChar);

// kWid7DataStartLine and the WID-7 column line that opens a block of WID-7
// records inside a DYK-2 transfer.
std::string Wid7DataStartLines();

std::string ContinuesInLine(const std::string& nextPath);
std::string ContinuedFromLine(const std::string& previousPath);

// The last line of a file. completed: the transfer ended with the
// instrument's end marker, or the log was stopped by the user; otherwise it
// was stopped, failed or timed out.
std::string TrailerLine(ConnectionMode mode, bool completed, int recordCount);

}  // namespace harvold
