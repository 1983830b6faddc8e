#include "datafile/line_classifier.h"

#include <array>

#include "datafile/data_file_lines.h"

namespace harvold {

namespace {

struct ColumnHeader {
    FileLineKind kind;
    std::string text;  // leading ';' included, CR LF removed
};

ColumnHeader Header(FileLineKind kind, std::string_view line) {
    if (line.ends_with("\r\n")) {
        line.remove_suffix(2);
    }
    return ColumnHeader{kind, std::string(line)};
}

// The column lines the writer produces, plus two that files from other sources
// carry. Searched in this order; the first text that begins with the whole line
// wins, so a second text equal to the first of its instrument is never found.
const std::array<ColumnHeader, 12>& ColumnHeaders() {
    static const std::array<ColumnHeader, 12> headers{{
        Header(FileLineKind::Kolva3Columns, ColumnLine(kKolva3, ConnectionMode::Transfer)),
        Header(FileLineKind::Mab6Columns, ColumnLine(kMab6, ConnectionMode::Transfer)),
        Header(FileLineKind::Wid7Columns, ColumnLine(kWid7, ConnectionMode::Transfer)),
        Header(FileLineKind::VoqColumns, ColumnLine(kVoq, ConnectionMode::Transfer)),
        Header(FileLineKind::Dyk2Columns, ColumnLine(kDyk2, ConnectionMode::Transfer)),
        Header(FileLineKind::Mab6LogColumns, ColumnLine(kMab6, ConnectionMode::Log)),
        Header(FileLineKind::Wid7LogColumns, ColumnLine(kWid7, ConnectionMode::Log)),
        Header(FileLineKind::VoqLogColumns, ColumnLine(kVoq, ConnectionMode::Log)),
        Header(FileLineKind::Dyk2LogColumns, ColumnLine(kDyk2, ConnectionMode::Log)),
        Header(FileLineKind::Lun3Columns, ColumnLine(kLun3, ConnectionMode::Log)),
        Header(FileLineKind::SecondsColumns, kLun3AlternateColumnLine),
        Header(FileLineKind::DiagnosticsColumns, kDiagnosticsColumnLine),
    }};
    return headers;
}

// Lines with these prefixes are free text (paths, comments, versions) and are
// tested before the header rules, so a " Data" inside them means nothing.
struct PrefixKind {
    std::string_view prefix;
    FileLineKind kind;
};
constexpr std::array<PrefixKind, 5> kTextLinePrefixes{{
    {";SoftwareVersion=", FileLineKind::SoftwareVersion},
    {";Instrument=", FileLineKind::Instrument},
    {";Comment=", FileLineKind::Comment},
    {";RecordingContinuesIn=", FileLineKind::ContinuesIn},
    {";RecordingContinuedFrom=", FileLineKind::ContinuedFrom},
}};

// Trailers of the form prefix + text + terminator, the terminator's first
// occurrence ending the line.
struct TrailerRule {
    std::string_view prefix;
    std::string_view terminator;
    FileLineKind kind;
};
constexpr std::array<TrailerRule, 5> kTrailerRules{{
    {";Received ", " record(s)", FileLineKind::Received},
    {";Transfer Stopped after ", " record(s)", FileLineKind::TransferStopped},
    {";Transfer stopped after ", " record(s)", FileLineKind::TransferStopped},
    {";Logging Stopped after ", " record(s)", FileLineKind::LoggingStoppedAfter},
    {";Logging Stopped [", "]", FileLineKind::LoggingStoppedError},
}};

struct MarkerRule {
    std::string_view prefix;
    FileLineKind startKind;
    FileLineKind endKind;
};
constexpr std::array<MarkerRule, 2> kMarkerRules{{
    {";Diagnostics=", FileLineKind::DiagnosticsStart, FileLineKind::DiagnosticsEnd},
    {";WID7Data=", FileLineKind::Wid7DataStart, FileLineKind::Wid7DataEnd},
}};

// True when the first occurrence of `needle` in `text` ends it.
bool FirstOccurrenceEnds(std::string_view text, std::string_view needle) {
    const size_t at = text.find(needle);
    return at != std::string_view::npos && at + needle.size() == text.size();
}

}  // namespace

bool IsColumnHeaderKind(FileLineKind kind) {
    if (kind == FileLineKind::ModelColumns) {
        return true;
    }
    for (const ColumnHeader& header : ColumnHeaders()) {
        if (header.kind == kind) {
            return true;
        }
    }
    return false;
}

FileLineKind LineClassifier::Classify(std::string_view line) {
    raw_.assign(line);
    record_ = std::string_view();
    valueStart_ = valueLength_ = 0;
    const FileLineKind kind = ClassifyCommentLine(raw_);
    previousKind_ = kind_;
    kind_ = kind;
    return kind;
}

void LineClassifier::ExpectModelColumns(std::string_view transfer, std::string_view log) {
    const auto cut = [](std::string_view line) {
        return line.ends_with("\r\n") ? line.substr(0, line.size() - 2) : line;
    };
    modelColumns_[0] = cut(transfer);
    modelColumns_[1] = cut(log);
}

void LineClassifier::SetValue(size_t start, size_t length) {
    valueStart_ = start;
    valueLength_ = length;
}

FileLineKind LineClassifier::ClassifyCommentLine(std::string_view line) {
    if (line.empty()) {
        return FileLineKind::Malformed;
    }
    const size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos) {
        return FileLineKind::Record;
    }
    if (semicolon != 0) {
        return FileLineKind::Malformed;
    }
    for (const PrefixKind& entry : kTextLinePrefixes) {
        if (line.starts_with(entry.prefix)) {
            return entry.kind;
        }
    }
    if (line.find("Raw Data") != std::string_view::npos) {
        return FirstOccurrenceEnds(line, "Raw Data") ? FileLineKind::RawDataHeader
                                                     : FileLineKind::Malformed;
    }
    constexpr std::string_view kLoggedPrefix = ";Logged ";
    constexpr std::string_view kData = " Data";
    if (line.starts_with(kLoggedPrefix)) {
        const std::string_view rest = line.substr(kLoggedPrefix.size());
        if (!FirstOccurrenceEnds(rest, kData)) {
            return FileLineKind::Malformed;
        }
        SetValue(kLoggedPrefix.size(), rest.size() - kData.size());
        return FileLineKind::LoggedHeader;
    }
    constexpr std::string_view kLoggedData = " Logged Data";
    if (line.find(kLoggedData, 1) != std::string_view::npos) {
        if (!FirstOccurrenceEnds(line.substr(1), kLoggedData)) {
            return FileLineKind::Malformed;
        }
        SetValue(1, line.size() - 1 - kLoggedData.size());
        return FileLineKind::LoggedHeader;
    }
    if (line.find(kData) != std::string_view::npos) {
        if (!FirstOccurrenceEnds(line, kData)) {
            return FileLineKind::Malformed;
        }
        SetValue(1, line.size() - 1 - kData.size());
        return FileLineKind::TransferHeader;
    }
    for (const MarkerRule& rule : kMarkerRules) {
        if (line.starts_with(rule.prefix)) {
            const std::string_view rest = line.substr(rule.prefix.size());
            if (rest == "Start") {
                return rule.startKind;
            }
            return rest == "End" ? rule.endKind : FileLineKind::Malformed;
        }
    }
    for (const TrailerRule& rule : kTrailerRules) {
        if (line.starts_with(rule.prefix)) {
            return FirstOccurrenceEnds(line.substr(rule.prefix.size()), rule.terminator)
                       ? rule.kind
                       : FileLineKind::Malformed;
        }
    }
    if (line == ";Logging Stopped") {
        return FileLineKind::LoggingStopped;
    }
    for (const std::string_view columns : modelColumns_) {
        if (!columns.empty() && columns.starts_with(line)) {
            return FileLineKind::ModelColumns;
        }
    }
    for (const ColumnHeader& header : ColumnHeaders()) {
        if (header.text.starts_with(line)) {
            return header.kind;
        }
    }
    return FileLineKind::UnknownComment;
}

}  // namespace harvold
