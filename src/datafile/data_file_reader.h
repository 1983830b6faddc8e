#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/file_io.h"
#include "datafile/line_classifier.h"
#include "datafile/record_fields.h"
#include "instrument/instrument_catalogue.h"

// Reads a data file back: line by line, every line classified and checked
// against the instrument header, block markers and column headers. Prescan is
// the checking pass alone; the export (export/) and the review read through
// NextLine.

namespace harvold {

// Reader statuses, shown as "Error = %d".
inline constexpr int kReaderLineError = 0;
inline constexpr int kReaderNoHeader = 10;
inline constexpr int kReaderOk = 100;
inline constexpr int kReaderRawData = 1000;
inline constexpr int kReaderUnknownInstrument = 1001;
inline constexpr int kReaderWrongLoggingType = 1002;
inline constexpr int kReaderWrongColumns = 1003;
inline constexpr int kReaderMisplacedMarker = 1005;

// The reader's instrument before a header line, and after one that names no
// model; shown by number as "UNKNOWN Instrument [-100]" and "[-10]".
inline constexpr InstrumentType kNotSet = static_cast<InstrumentType>(-100);
inline constexpr InstrumentType kUnknownInstrument = static_cast<InstrumentType>(-10);

// How much of a line an error text quotes: one line of a message box or a
// terminal, whatever the file holds.
inline constexpr size_t kQuotedWidth = 200;

// Longer lines are not kept whole: they are error lines.
inline constexpr size_t kMaxLineLength = 1024 * 1024;

// Where the passes report progress: the dialog's text area, or a progress bar.
class ProgressTarget {
  public:
    virtual ~ProgressTarget() = default;
    // `text` is valid during the call only. `position` is the number of bytes
    // of the source read so far, `size` its size when it was opened.
    virtual void ShowProgress(std::string_view text, std::uint64_t position,
                              std::uint64_t size) = 0;
};

// What another scan of a file's bytes found of its record lines: a line it
// knows holds no ';' and has a given number of tabs need not be scanned
// again to be checked as a record.
class KnownRecordLines {
  public:
    virtual ~KnownRecordLines() = default;
    // The tab count of the line at file offset `start` that reads `line`,
    // when this line is known to hold no ';'.
    virtual std::optional<std::size_t> TabsOf(std::uint64_t start, std::string_view line) = 0;
};

class DataFileReader {
  public:
    static constexpr size_t kReadableAfterLine = 16;
    static constexpr size_t kKeptTabs = 256;

    DataFileReader();
    DataFileReader(const DataFileReader&) = delete;
    DataFileReader& operator=(const DataFileReader&) = delete;
    ~DataFileReader();

    // 1 when the file is open for reading (and shared-locked, so the export
    // cannot write over it); 0 when it cannot be opened.
    int Open(const std::string& path);
    // Lines the reader need not scan for their tabs (none: every line is
    // scanned). Their tab places are not kept: RecordTabs() is empty.
    void SetKnownRecordLines(KnownRecordLines* known) { knownLines_ = known; }
    void Close();
    bool IsOpen() const { return file_.Valid(); }

    // The next line without its CR LF, cut at its first NUL. Valid until the
    // next read. Empty at the end of the file or on a read error.
    std::string_view ReadLine();
    FileLineKind NextLine();
    int Prescan(ProgressTarget* progress);
    // The checking pass's result as the dialog shows it; an error ends with
    // one sentence saying why the line stopped the pass.
    std::string Summary() const;
    // The last line classified as an error text quotes it: control bytes
    // escaped, cut to kQuotedWidth bytes with "..." after a cut.
    std::string QuotedLine() const;
    // Why the last pass stopped where it did; empty when it ran to the end.
    std::string StopCause() const;

    // Back to the first line with every count cleared; false when the file
    // is not open or cannot be rewound.
    bool Restart();
    // The last line read, without its line end; valid until the next read.
    std::string_view Line() const { return line_; }
    // How many bytes after the end of Line() may be read (their values are
    // any): kReadableAfterLine, or 0 for a line gathered apart.
    size_t ReadableAfterLine() const { return lineInBuffer_ ? kReadableAfterLine : 0; }
    // Where the tabs of the last line stand in Line(), when NextLine took it
    // as a record and checked its field count; nullopt for any other line and
    // for a record of more than kKeptTabs tabs.
    std::optional<std::span<const std::uint32_t>> RecordTabs() const {
        if (!recordTabsKept_) {
            return std::nullopt;
        }
        return std::span<const std::uint32_t>(recordTabs_.data(), recordTabCount_);
    }

    static std::string InstrumentName(InstrumentType id);
    static std::string LoggingTypeName(FileLineKind type);

    int Status() const { return status_; }
    FileLineKind LastKind() const { return lastKind_; }
    InstrumentType Instrument() const { return instrument_; }
    FileLineKind LoggingType() const { return loggingType_; }
    int BlockState() const { return blockState_; }
    // The model whose column line the last Columns line is: inside a fenced
    // block the fenced model, where the line is one of its own.
    InstrumentType ColumnsOf() const { return columnsOf_; }
    int LineNumber() const { return lineNumber_; }
    std::uint64_t LineStart() const { return lineStart_; }
    bool AtEnd() const { return atEnd_; }
    bool PrescanOk() const { return prescanOk_; }
    // The last line read is a trailer or a continuation line: whoever wrote
    // the file finished it. A run that was killed or lost power leaves none.
    bool EndsWhole() const;
    int RecordCount() const { return recordCount_; }
    int DiagnosticsCount() const { return diagnosticsCount_; }
    int ZavRecordCount() const { return zavRecordCount_; }
    // errno of the last failed read, 0 when none.
    int ReadErrorNumber() const { return readErrorNumber_; }
    // Why the last Open failed: errno, EISDIR or EINVAL for what is not a
    // regular file, EBUSY when another open holds the file exclusively.
    int OpenErrorNumber() const { return openErrorNumber_; }
    const LineClassifier& Classifier() const { return classifier_; }

    // Reports progress with `format`, whose "%d" conversions take `first` and
    // `second`, and the bytes read so far.
    void Report(ProgressTarget* progress, const char* format, int first, int second);
    // `path` names the file being read (the same file, under any name).
    bool IsSource(const std::string& path) const;
    // The file is now shorter than it was when opened.
    bool SourceShrank() const;

    // Local year of the source's creation time (its modification time where
    // the file system keeps no birth time).
    std::optional<int> FileCreationYear() const;

  private:
    void Reset();
    bool Refill(size_t& scan);
    std::string_view CutAtNul(std::string_view text);
    void SpillLine(size_t end);
    FileLineKind StopWithStatus(int status, std::string cause = {});
    FileLineKind AcceptHeader(FileLineKind kind);
    FileLineKind AcceptMarker(FileLineKind kind);
    // Records of a known model outside a Diagnostics block have their fields counted.
    bool CountsFields();
    // Takes a record line; `tabs` is its tab count where CountsFields(),
    // whose places are in recordTabs_ when `tabsKept`.
    FileLineKind AcceptRecord(size_t tabs, bool tabsKept = true);
    FileLineKind AcceptColumnHeader(FileLineKind kind);
    bool Rewind();

    FileDescriptor file_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::uint64_t fileSize_ = 0;

    std::vector<char> buffer_;
    std::uint64_t bufferOffset_ = 0;  // file offset of buffer_[0]
    size_t bufferLength_ = 0;
    size_t bufferPosition_ = 0;  // start of the next line
    static constexpr size_t kNulUnknown = static_cast<size_t>(-1);
    size_t nextNul_ = kNulUnknown;  // first NUL at or after a line start in the buffer
    std::string longLine_;          // the part of a line longer than the buffer
    std::uint64_t longLineBytes_ = 0;
    bool lineTooLong_ = false;
    bool lineHeldNul_ = false;  // the line was cut at a NUL byte
    bool lineInBuffer_ = false;
    std::vector<std::uint32_t> recordTabs_;
    size_t recordTabCount_ = 0;
    bool recordTabsKept_ = false;
    KnownRecordLines* knownLines_ = nullptr;
    // The field counts of the instrument and block last checked.
    FieldCountNeed need_{kNotSet, 0, 0};
    InstrumentType needInstrument_ = kNotSet;
    int needBlock_ = kBlockNone;
    // Whether the instrument last looked up is known.
    InstrumentType knownChecked_ = kNotSet;
    bool known_ = false;
    std::string cause_;
    int readErrorNumber_ = 0;
    int openErrorNumber_ = 0;

    int lineNumber_ = 0;
    int blockState_ = kBlockNone;
    InstrumentType columnsOf_ = kNoInstrument;
    FileLineKind loggingType_ = FileLineKind::None;
    bool atEnd_ = false;
    std::uint64_t lineStart_ = 0;
    LineClassifier classifier_;
    std::string_view line_;
    FileLineKind lastKind_ = FileLineKind::None;
    FileLineKind lastLineKind_ = FileLineKind::None;
    int status_ = kReaderNoHeader;
    InstrumentType instrument_ = kNotSet;
    bool prescanOk_ = false;
    int recordCount_ = 0;
    int diagnosticsCount_ = 0;
    int zavRecordCount_ = 0;
};

}  // namespace harvold
