#pragma once

#include <string>
#include <string_view>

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
    Wid7DataStart = 35,
    Wid7DataEnd = 36,
    Received = 37,
    TransferStopped = 38,
    LoggingStoppedAfter = 40,
    LoggingStoppedError = 41,
    LoggingStopped = 42,
    Record = 1000,

    Kolva3Columns = 1100,
    Mab6Columns = 1101,
    Wid7Columns = 1102,
    VoqColumns = 1103,
    Dyk2Columns = 1104,
    Mab6LogColumns = 1201,
    Wid7LogColumns = 1202,
    VoqLogColumns = 1203,
    Dyk2LogColumns = 1204,
    Lun3Columns = 1205,
    SecondsColumns = 1305,
    DiagnosticsColumns = 1306,
    // A column line of a model that is registered rather than built in: one
    // of the lines its profile gives, in a file whose header names it.
    ModelColumns = 1400,

    // What the reader's NextLine gives beside the kinds of the lines; the
    // classifier never returns these.
    EmptyLastLine = -2011,
    PassStopped = -2012,
};

constexpr int ToInt(FileLineKind kind) {
    return static_cast<int>(kind);
}

bool IsColumnHeaderKind(FileLineKind kind);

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

    // The column lines (each ";..." with or without its CR LF) that are
    // classified as ModelColumns until the next call; none after Forget.
    // They are looked at before the built-in ones, so a registered model may
    // share a built-in model's column line.
    void ExpectModelColumns(std::string_view transfer, std::string_view log);
    void ForgetModelColumns() { modelColumns_[0] = modelColumns_[1] = std::string_view(); }
    FileLineKind PreviousKind() const { return previousKind_; }

  private:
    FileLineKind ClassifyCommentLine(std::string_view line);
    void SetValue(size_t start, size_t length);

    std::string raw_;
    std::string_view record_;  // a line taken by TakeRecord, in place of raw_
    size_t valueStart_ = 0;    // the header's instrument name, within raw_
    size_t valueLength_ = 0;
    FileLineKind kind_ = FileLineKind::None;
    FileLineKind previousKind_ = FileLineKind::None;
    std::string_view modelColumns_[2];
};

}  // namespace harvold
