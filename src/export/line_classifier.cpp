/*
 * Sorts a data file's lines into fixed kinds by trying rules in a set order. A line with no ';' is
 * a record and a ';' anywhere but first is malformed. Then come free-text prefixes, "Raw Data",
 * the Logged and Transfer headers, Start/End markers, trailers, the bare Logging Stopped line, and
 * last the column lines. LineClassifier keeps a copy of the line and, for headers, the offset and
 * length of the instrument name within it. Value() therefore stays valid until the next Classify
 * or KeepRawLine. IsColumnHeaderKind reads the same column table.
 */
#include "export/line_classifier.h"

#include <array>

#include "datafile/data_file_lines.h"

namespace harvold {

namespace {

struct ColumnHeader {
    int kind;
    std::string text;  // leading ';' included, CR LF removed
};

// The trailing CR LF is stripped because Classify gets lines without it; for example ";A\tB\r\n"
// is stored as ";A\tB".
ColumnHeader Header(int kind, std::string_view line) {
    if (line.ends_with("\r\n")) {
        line.remove_suffix(2);
    }
    return ColumnHeader{kind, std::string(line)};
}

// The column lines the writer produces, plus two that files from other sources
// carry. Searched in this order; the first text that begins with the whole line
// wins, so a second text equal to the first of its instrument is never found.
const std::array<ColumnHeader, 12>& ColumnHeaders() {
    // Built once, on the first call; C++ makes that initialisation thread-safe.
    static const std::array<ColumnHeader, 12> headers{{
        Header(kKindKolva3Columns, ColumnLine(kKolva3, Transfer)),
        Header(kKindMab6Columns, ColumnLine(kMab6, Transfer)),
        Header(kKindWid7Columns, ColumnLine(kWid7, Transfer)),
        Header(kKindVoqColumns, ColumnLine(kVoq, Transfer)),
        Header(kKindDyk2Columns, ColumnLine(kDyk2, Transfer)),
        Header(kKindMab6LogColumns, ColumnLine(kMab6, Log)),
        Header(kKindWid7LogColumns, ColumnLine(kWid7, Log)),
        Header(kKindVoqLogColumns, ColumnLine(kVoq, Log)),
        Header(kKindDyk2LogColumns, ColumnLine(kDyk2, Log)),
        Header(kKindLun3Columns, ColumnLine(kLun3, Log)),
        Header(kKindSecondsColumns, kLun3AlternateColumnLine),
        Header(kKindDiagnosticsColumns, kDiagnosticsColumnLine),
    }};
    return headers;
}

// Lines with these prefixes are free text (paths, comments, versions) and are
// tested before the header rules, so a " Data" inside them means nothing.
struct PrefixKind {
    std::string_view prefix;
    int kind;
};
constexpr std::array<PrefixKind, 5> kTextLinePrefixes{{
    {";SoftwareVersion=", kKindSoftwareVersion},
    {";Instrument=", kKindInstrument},
    {";Comment=", kKindComment},
    {";RecordingContinuesIn=", kKindContinuesIn},
    {";RecordingContinuedFrom=", kKindContinuedFrom},
}};

// Trailers of the form prefix + text + terminator, the terminator's first
// occurrence ending the line.
struct TrailerRule {
    std::string_view prefix;
    std::string_view terminator;
    int kind;
};
// Either capitalisation of Transfer Stopped gives one kind; ";Received 5 record(s) more" is
// malformed, since the terminator does not end it.
constexpr std::array<TrailerRule, 5> kTrailerRules{{
    {";Received ", " record(s)", kKindReceived},
    {";Transfer Stopped after ", " record(s)", kKindTransferStopped},
    {";Transfer stopped after ", " record(s)", kKindTransferStopped},
    {";Logging Stopped after ", " record(s)", kKindLoggingStoppedAfter},
    {";Logging Stopped [", "]", kKindLoggingStoppedError},
}};

struct MarkerRule {
    std::string_view prefix;
    int startKind;
    int endKind;
};
constexpr std::array<MarkerRule, 2> kMarkerRules{{
    {";Diagnostics=", kKindDiagnosticsStart, kKindDiagnosticsEnd},
    {";WID7Data=", kKindWid7DataStart, kKindWid7DataEnd},
}};

// True when the first occurrence of `needle` in `text` ends it.
bool FirstOccurrenceEnds(std::string_view text, std::string_view needle) {
    // For example, with text "X Data Data" and needle " Data", the first match is at 1 and 1 + 5
    // is not 11, so a repeated needle fails.
    const size_t at = text.find(needle);
    return at != std::string_view::npos && at + needle.size() == text.size();
}

}  // namespace

bool IsColumnHeaderKind(int kind) {
    for (const ColumnHeader& header : ColumnHeaders()) {
        if (header.kind == kind) {
            return true;
        }
    }
    return false;
}

int LineClassifier::Classify(std::string_view line) {
    // The line is copied first so that the offsets SetValue records point into raw_ and outlive
    // the caller's buffer.
    raw_.assign(line);
    // Cleared so Value() is empty for every kind that sets no value.
    valueStart_ = valueLength_ = 0;
    const int kind = ClassifyCommentLine(raw_);
    previousKind_ = kind_;
    kind_ = kind;
    return kind;
}

void LineClassifier::SetValue(size_t start, size_t length) {
    valueStart_ = start;
    valueLength_ = length;
}

int LineClassifier::ClassifyCommentLine(std::string_view line) {
    if (line.empty()) {
        return kKindMalformed;
    }
    const size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos) {
        return kKindRecord;
    }
    // A ';' inside the line, as in "12\t3;4", makes it neither a record nor a comment.
    if (semicolon != 0) {
        return kKindMalformed;
    }
    for (const PrefixKind& entry : kTextLinePrefixes) {
        if (line.starts_with(entry.prefix)) {
            return entry.kind;
        }
    }
    // No value is set, so Value() is empty for a Raw Data header.
    if (line.find("Raw Data") != std::string_view::npos) {
        return FirstOccurrenceEnds(line, "Raw Data") ? kKindRawDataHeader : kKindMalformed;
    }
    constexpr std::string_view kLoggedPrefix = ";Logged ";
    constexpr std::string_view kData = " Data";
    if (line.starts_with(kLoggedPrefix)) {
        const std::string_view rest = line.substr(kLoggedPrefix.size());
        if (!FirstOccurrenceEnds(rest, kData)) {
            return kKindMalformed;
        }
        // For ";Logged Wid7 Data" the rest is "Wid7 Data" (9 bytes), so the value starts at 8 with
        // length 9 - 5 = 4, giving "Wid7".
        SetValue(kLoggedPrefix.size(), rest.size() - kData.size());
        return kKindLoggedHeader;
    }
    constexpr std::string_view kLoggedData = " Logged Data";
    // The search starts at 1; for ";Wid7 Logged Data" (17 bytes) the value is at 1 with length 17
    // - 1 - 12 = 4.
    if (line.find(kLoggedData, 1) != std::string_view::npos) {
        if (!FirstOccurrenceEnds(line.substr(1), kLoggedData)) {
            return kKindMalformed;
        }
        SetValue(1, line.size() - 1 - kLoggedData.size());
        return kKindLoggedHeader;
    }
    // Any line still holding " Data" is settled here, before the marker and trailer rules; ";Wid7
    // Data" gives the value "Wid7".
    if (line.find(kData) != std::string_view::npos) {
        if (!FirstOccurrenceEnds(line, kData)) {
            return kKindMalformed;
        }
        SetValue(1, line.size() - 1 - kData.size());
        return kKindTransferHeader;
    }
    for (const MarkerRule& rule : kMarkerRules) {
        if (line.starts_with(rule.prefix)) {
            const std::string_view rest = line.substr(rule.prefix.size());
            // Only exactly "Start" or "End" may follow a marker prefix; anything else is
            // malformed.
            if (rest == "Start") {
                return rule.startKind;
            }
            return rest == "End" ? rule.endKind : kKindMalformed;
        }
    }
    for (const TrailerRule& rule : kTrailerRules) {
        if (line.starts_with(rule.prefix)) {
            return FirstOccurrenceEnds(line.substr(rule.prefix.size()), rule.terminator)
                       ? rule.kind
                       : kKindMalformed;
        }
    }
    // Reaches here because it matches neither the "after" nor the "[" trailer prefix.
    if (line == ";Logging Stopped") {
        return kKindLoggingStopped;
    }
    for (const ColumnHeader& header : ColumnHeaders()) {
        // The line need only be a prefix of a known text, so a column line cut short still gets
        // that kind, while one longer than every text falls through.
        if (header.text.starts_with(line)) {
            return header.kind;
        }
    }
    return kKindUnknownComment;
}

}  // namespace harvold
