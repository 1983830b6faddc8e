/*
 * Sorts one data-file line into a FileLineKind and keeps a copy of it, so that Value() can point
 * at the instrument name inside a header. Classify stores the line, clears the value and any
 * record view, and runs ClassifyCommentLine. That method tests rules in a fixed order: empty, no
 * semicolon, semicolon not first, free-text prefixes, the three header forms, diagnostics markers,
 * fence markers, trailers, the bare logging stop, and last the column lines. Column lines and
 * fence markers are read from the instrument registry once, and again after Refresh; a match
 * leaves its registered entry in matched_.
 */
#include "datafile/line_classifier.h"

#include <array>

#include "datafile/data_file_lines.h"
#include "instrument/instrument_registry.h"

namespace harvold {

namespace {

// A ";..." line without its CR LF.
std::string_view WithoutLineEnd(std::string_view line) {
    // Only a complete CR LF pair is stripped; a text ending in a lone LF or CR keeps it.
    return line.ends_with("\r\n") ? line.substr(0, line.size() - 2) : line;
}

// Lines with these prefixes are free text (paths, comments, versions) and are
// tested before the header rules, so a " Data" inside them means nothing.
struct PrefixKind {
    std::string_view prefix;
    FileLineKind kind;
};
// The prefixes are tried in order with starts_with, and the first hit decides without looking at
// the rest of the line, so ";Comment=x Raw Data" is a Comment.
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
// Both spellings of the transfer trailer are listed because starts_with is case-sensitive. Each
// terminator is searched in the text after the prefix: ";Received 12 record(s)" is Received, but
// ";Received 12 record(s) x" is Malformed because the first " record(s)" does not end the text.
constexpr std::array<TrailerRule, 5> kTrailerRules{{
    {";Received ", " record(s)", FileLineKind::Received},
    {";Transfer Stopped after ", " record(s)", FileLineKind::TransferStopped},
    {";Transfer stopped after ", " record(s)", FileLineKind::TransferStopped},
    {";Logging Stopped after ", " record(s)", FileLineKind::LoggingStoppedAfter},
    {";Logging Stopped [", "]", FileLineKind::LoggingStoppedError},
}};

constexpr std::string_view kDiagnosticsMarker = ";Diagnostics=";
// kDiagnosticsColumnLine less its last two characters; lines reach the classifier without their
// line end, and ClassifyColumns tests whether this text begins with the line.
constexpr std::string_view kDiagnosticsColumns =
    std::string_view(kDiagnosticsColumnLine)
        .substr(0, std::string_view(kDiagnosticsColumnLine).size() - 2);

// True when the first occurrence of `needle` in `text` ends it.
bool FirstOccurrenceEnds(std::string_view text, std::string_view needle) {
    // Only the first match counts: in "; X Data Data" the first " Data" does not end the text, so
    // the result is false even though the text ends with " Data". A needle that is absent also
    // gives false.
    const size_t at = text.find(needle);
    return at != std::string_view::npos && at + needle.size() == text.size();
}

}  // namespace

bool IsColumnHeaderKind(FileLineKind kind) {
    // Only the two column kinds count; header kinds such as LoggedHeader or RawDataHeader do not.
    return kind == FileLineKind::Columns || kind == FileLineKind::DiagnosticsColumns;
}

FileLineKind LineClassifier::Classify(std::string_view line) {
    // The line is copied because Value() views raw_ and must outlive the caller's buffer. Clearing
    // record_ makes RawLine() return this copy rather than a line from an earlier TakeRecord.
    raw_.assign(line);
    record_ = std::string_view();
    // Zeroed here so that Value() is empty for every kind except the headers that call SetValue.
    valueStart_ = valueLength_ = 0;
    const FileLineKind kind = ClassifyCommentLine(raw_);
    // kind_ is moved only after classification, so while ClassifyCommentLine runs it still holds
    // the earlier line's kind.
    previousKind_ = kind_;
    kind_ = kind;
    return kind;
}

void LineClassifier::SetValue(size_t start, size_t length) {
    // Offsets rather than a view, so Value() is always cut from raw_'s current buffer.
    valueStart_ = start;
    valueLength_ = length;
}

FileLineKind LineClassifier::ClassifyCommentLine(std::string_view line) {
    // A line with no ';' is a record, and one whose first ';' is not at position 0 is malformed.
    // Every rule below may therefore assume that line[0] is ';'.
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
    // This is tested before the " Data" headers because ";X Raw Data" also contains " Data". ";ABC
    // Raw Data" gives RawDataHeader, with no Value set, while ";ABC Raw Data x" is Malformed.
    if (line.find("Raw Data") != std::string_view::npos) {
        return FirstOccurrenceEnds(line, "Raw Data") ? FileLineKind::RawDataHeader
                                                     : FileLineKind::Malformed;
    }
    constexpr std::string_view kLoggedPrefix = ";Logged ";
    constexpr std::string_view kData = " Data";
    // Worked example: ";Logged ABC Data" leaves rest "ABC Data" (8 characters), so the value is
    // offset 8, length 8 - 5 = 3, which is "ABC".
    if (line.starts_with(kLoggedPrefix)) {
        const std::string_view rest = line.substr(kLoggedPrefix.size());
        if (!FirstOccurrenceEnds(rest, kData)) {
            return FileLineKind::Malformed;
        }
        SetValue(kLoggedPrefix.size(), rest.size() - kData.size());
        return FileLineKind::LoggedHeader;
    }
    constexpr std::string_view kLoggedData = " Logged Data";
    // The search starts at 1, past the ';'. Worked example: ";ABC Logged Data" has size 16, so the
    // value is offset 1, length 16 - 1 - 12 = 3, which is "ABC".
    if (line.find(kLoggedData, 1) != std::string_view::npos) {
        if (!FirstOccurrenceEnds(line.substr(1), kLoggedData)) {
            return FileLineKind::Malformed;
        }
        SetValue(1, line.size() - 1 - kLoggedData.size());
        return FileLineKind::LoggedHeader;
    }
    // Any other line holding " Data" is a transfer header; ";ABC Data" (size 9) gives offset 1,
    // length 9 - 1 - 5 = 3. This runs after the Logged forms, which also contain " Data", and
    // before the diagnostics, fence and trailer rules, so those lines never reach their own rule
    // if they contain " Data".
    if (line.find(kData) != std::string_view::npos) {
        if (!FirstOccurrenceEnds(line, kData)) {
            return FileLineKind::Malformed;
        }
        SetValue(1, line.size() - 1 - kData.size());
        return FileLineKind::TransferHeader;
    }
    // Only exactly "Start" or "End" may follow the marker; anything else, trailing spaces
    // included, is Malformed.
    if (line.starts_with(kDiagnosticsMarker)) {
        const std::string_view rest = line.substr(kDiagnosticsMarker.size());
        if (rest == "Start") {
            return FileLineKind::DiagnosticsStart;
        }
        return rest == "End" ? FileLineKind::DiagnosticsEnd : FileLineKind::Malformed;
    }
    // None means that no fence prefix matched, so the search goes on to the trailers and column
    // lines.
    if (const FileLineKind fence = ClassifyFence(line); fence != FileLineKind::None) {
        return fence;
    }
    // The first rule whose prefix matches decides; a wrong terminator gives Malformed, without
    // trying later rules or the column lines.
    for (const TrailerRule& rule : kTrailerRules) {
        if (line.starts_with(rule.prefix)) {
            return FirstOccurrenceEnds(line.substr(rule.prefix.size()), rule.terminator)
                       ? rule.kind
                       : FileLineKind::Malformed;
        }
    }
    // Only the exact bare text; the forms with "after" or "[" were already taken by the trailer
    // rules.
    if (line == ";Logging Stopped") {
        return FileLineKind::LoggingStopped;
    }
    return ClassifyColumns(line);
}

void LineClassifier::TakeRegisteredLines() {
    linesTaken_ = true;
    // Cleared first so that a take after Refresh holds only the registry's current lines.
    columns_.clear();
    fences_.clear();
    const std::vector<InstrumentType> models = RegisteredModels();
    // Roles form the outer loop and models the inner one, so every transfer line precedes any log
    // line, and the log lines precede the alternate ones; this is the search order ClassifyColumns
    // uses. Models with an empty text for a role are skipped.
    for (const ColumnsRole role :
         {ColumnsRole::Transfer, ColumnsRole::Log, ColumnsRole::Alternate}) {
        for (const InstrumentType model : models) {
            const InstrumentProfile& profile = *ProfileOf(model);
            const std::string_view text = role == ColumnsRole::Transfer ? profile.transferColumns
                                          : role == ColumnsRole::Log    ? profile.logColumns
                                                                        : profile.alternateColumns;
            if (!text.empty()) {
                columns_.push_back({model, role, WithoutLineEnd(text)});
            }
        }
    }
    for (const InstrumentType model : models) {
        // Fence markers keep their text as given and are tagged with the Transfer role; for a
        // fence, Matched() gives the model whose marker it is.
        if (!ProfileOf(model)->fenceMarker.empty()) {
            fences_.push_back({model, ColumnsRole::Transfer, ProfileOf(model)->fenceMarker});
        }
    }
}

FileLineKind LineClassifier::ClassifyFence(std::string_view line) {
    // Reads the registered lines on first use, or again once Refresh has cleared linesTaken_.
    if (!linesTaken_) {
        TakeRegisteredLines();
    }
    for (const ColumnsMatch& fence : fences_) {
        if (line.starts_with(fence.text)) {
            // matched_ is set before the suffix check, so a Malformed fence line still leaves its
            // model in Matched().
            matched_ = fence;
            const std::string_view rest = line.substr(fence.text.size());
            if (rest == "Start") {
                return FileLineKind::FencedStart;
            }
            return rest == "End" ? FileLineKind::FencedEnd : FileLineKind::Malformed;
        }
    }
    return FileLineKind::None;
}

// The first registered column line that begins with the whole line wins, so
// a line equal to an earlier one (a model's log line that is its transfer
// line) is found as the earlier one; the diagnostics label line comes last.
FileLineKind LineClassifier::ClassifyColumns(std::string_view line) {
    if (!linesTaken_) {
        TakeRegisteredLines();
    }
    for (const ColumnsMatch& columns : columns_) {
        // The test is reversed: the registered text must begin with the line, so a line that is
        // only the leading part of a registered line, such as a cut-short header, still matches.
        if (columns.text.starts_with(line)) {
            matched_ = columns;
            return FileLineKind::Columns;
        }
    }
    // This is tried only after every registered line, so a line that also begins a model's column
    // line is taken as that model's Columns.
    if (kDiagnosticsColumns.starts_with(line)) {
        return FileLineKind::DiagnosticsColumns;
    }
    return FileLineKind::UnknownComment;
}

}  // namespace harvold
