#pragma once

#include <string>
#include <string_view>

// Recognises every kind of line that a data file can hold: record lines,
// instrument headers, markers, trailers and column header lines.

namespace harvold {

// Line kinds. The numbers are stored in statuses and shown to users, so they
// are fixed.
inline constexpr int kKindMalformed = -1;
inline constexpr int kKindUnknownComment = -101;
inline constexpr int kKindNone = -100;
inline constexpr int kKindRawDataHeader = 10;
inline constexpr int kKindLoggedHeader = 11;
inline constexpr int kKindTransferHeader = 12;
inline constexpr int kKindSoftwareVersion = 13;
inline constexpr int kKindInstrument = 14;
inline constexpr int kKindComment = 30;
inline constexpr int kKindContinuesIn = 31;
inline constexpr int kKindContinuedFrom = 32;
inline constexpr int kKindDiagnosticsStart = 33;
inline constexpr int kKindDiagnosticsEnd = 34;
inline constexpr int kKindWid7DataStart = 35;
inline constexpr int kKindWid7DataEnd = 36;
inline constexpr int kKindReceived = 37;
inline constexpr int kKindTransferStopped = 38;
inline constexpr int kKindLoggingStoppedAfter = 40;
inline constexpr int kKindLoggingStoppedError = 41;
inline constexpr int kKindLoggingStopped = 42;
inline constexpr int kKindRecord = 1000;

inline constexpr int kKindKolva3Columns = 1100;
inline constexpr int kKindMab6Columns = 1101;
inline constexpr int kKindWid7Columns = 1102;
inline constexpr int kKindVoqColumns = 1103;
inline constexpr int kKindDyk2Columns = 1104;
inline constexpr int kKindMab6LogColumns = 1201;
inline constexpr int kKindWid7LogColumns = 1202;
inline constexpr int kKindVoqLogColumns = 1203;
inline constexpr int kKindDyk2LogColumns = 1204;
inline constexpr int kKindLun3Columns = 1205;
inline constexpr int kKindSecondsColumns = 1305;
inline constexpr int kKindDiagnosticsColumns = 1306;

bool IsColumnHeaderKind(int kind);

class LineClassifier {
  public:
    // Classifies one line (without its CR LF). For kinds 11 and 12, Value()
    // is the instrument name the header carries.
    int Classify(std::string_view line);

    // The whole line last classified, quoted in error texts.
    const std::string& RawLine() const { return raw_; }
    // Keeps a line that is quoted in error texts without classifying it.
    void KeepRawLine(std::string_view line) {
        raw_.assign(line);
        valueStart_ = valueLength_ = 0;
    }
    std::string_view Value() const {
        return std::string_view(raw_).substr(valueStart_, valueLength_);
    }
    int Kind() const { return kind_; }
    int PreviousKind() const { return previousKind_; }

  private:
    int ClassifyCommentLine(std::string_view line);
    void SetValue(size_t start, size_t length);

    std::string raw_;
    size_t valueStart_ = 0;  // the header's instrument name, within raw_
    size_t valueLength_ = 0;
    int kind_ = kKindNone;
    int previousKind_ = kKindNone;
};

}  // namespace harvold
