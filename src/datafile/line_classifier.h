#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "instrument/instrument_catalogue.h"

// Recognises every kind of line that a data file can hold: record lines,
// instrument headers, markers, trailers and column header lines.

namespace harvold {

// Line kinds. The numbers are stored in statuses and shown to users, so they
// are fixed.
enum class FileLineKind : int {
    Malformed = -1,
    UnknownComment = -101,
    None = -100,
    RawDataHeader = 10,
    LoggedHeader = 11,
    TransferHeader = 12,
    SoftwareVersion = 13,
    Instrument = 14,
    Comment = 30,
    ContinuesIn = 31,
    ContinuedFrom = 32,
    DiagnosticsStart = 33,
    DiagnosticsEnd = 34,
    FencedStart = 35,
    FencedEnd = 36,
    Received = 37,
    TransferStopped = 38,
    LoggingStoppedAfter = 40,
    LoggingStoppedError = 41,
    LoggingStopped = 42,
    Record = 1000,

    // A column line of a registered model: LineClassifier::Matched() tells
    // whose and which.
    Columns = 1100,
    // The label line of a diagnostics block, the same for every model.
    DiagnosticsColumns = 1306,

    // What the reader's NextLine gives beside the kinds of the lines; the
    // classifier never returns these.
    EmptyLastLine = -2011,
    PassStopped = -2012,
};

constexpr int ToInt(FileLineKind kind) {
    return static_cast<int>(kind);
}

bool IsColumnHeaderKind(FileLineKind kind);

// Which of a model's column lines a line is.
enum class ColumnsRole { Transfer, Log, Alternate };

// The registered line a Columns line or a fence marker was taken for: the
// model whose line it is, and for a column line its role and whole text
// (";..." without CR LF), which the line begins.
struct ColumnsMatch {
    InstrumentType model = kNoInstrument;
    ColumnsRole role = ColumnsRole::Transfer;
    std::string_view text;
};

class LineClassifier {
  public:
    // Classifies one line (without its CR LF). For the logged and transfer headers, Value()
    // is the instrument name the header carries.
    FileLineKind Classify(std::string_view line);

    // The whole line last classified, quoted in error texts; a line taken
    // by TakeRecord is valid as long as the text it was given.
    std::string_view RawLine() const { return record_.data() != nullptr ? record_ : raw_; }
    // Keeps a line that is quoted in error texts without classifying it.
    void KeepRawLine(std::string_view line) {
        raw_.assign(line);
        record_ = std::string_view();
        valueStart_ = valueLength_ = 0;
    }
    // Takes a non-empty line the caller found to be a record (no ';' in it)
    // without copying it; `line` must stay valid while RawLine() may be asked for.
    void TakeRecord(std::string_view line) {
        record_ = line;
        valueStart_ = valueLength_ = 0;
        previousKind_ = kind_;
        kind_ = FileLineKind::Record;
    }
    std::string_view Value() const {
        return std::string_view(raw_).substr(valueStart_, valueLength_);
    }
    FileLineKind Kind() const { return kind_; }

    // For a Columns line, the first registered column line it begins (the
    // transfer lines in id order, then the log lines, then the alternate
    // ones); for a fence marker, the model whose marker it is.
    const ColumnsMatch& Matched() const { return matched_; }
    // Takes the registered models' lines afresh at the next line that needs
    // them (after a model has been registered).
    void Refresh() { linesTaken_ = false; }
    FileLineKind PreviousKind() const { return previousKind_; }

  private:
    FileLineKind ClassifyCommentLine(std::string_view line);
    FileLineKind ClassifyColumns(std::string_view line);
    FileLineKind ClassifyFence(std::string_view line);
    void TakeRegisteredLines();
    void SetValue(size_t start, size_t length);

    std::string raw_;
    std::string_view record_;  // a line taken by TakeRecord, in place of raw_
    size_t valueStart_ = 0;    // the header's instrument name, within raw_
    size_t valueLength_ = 0;
    FileLineKind kind_ = FileLineKind::None;
    FileLineKind previousKind_ = FileLineKind::None;
    ColumnsMatch matched_;
    // The registered column lines in search order, taken from the registry
    // when first needed; the fence markers of the models that have one.
    std::vector<ColumnsMatch> columns_;
    std::vector<ColumnsMatch> fences_;
    bool linesTaken_ = false;
};

}  // namespace harvold
