#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "datafile/data_file_reader.h"
#include "datafile/record_fields.h"
#include "datafile/record_year.h"
#include "graph/record_slots.h"
#include "instrument/instrument_catalogue.h"
#include "review/review_time.h"

// A finished data file (or a chain of continued files) read back for review:
// one streaming pass through the export's reader keeps a fixed-size overview
// and a sparse index of the records, and every record of a small file; a
// zoomed-in range of a large file is read again at full resolution from the
// index. The file is only ever opened for reading.

namespace harvold {

class DataFileReader;

// A file with more records than this is not kept whole; a zoom re-reads a
// range only when it holds at most this many records.
inline constexpr std::size_t kReviewDetailLimit = 100'000;
// Records between two index entries.
inline constexpr std::size_t kReviewIndexStep = 1024;
// The overview keeps between this many and twice as many buckets.
inline constexpr std::size_t kReviewOverviewBuckets = 4096;
// A chain longer than this is cut, in case names loop through copies.
inline constexpr int kReviewMaxChainFiles = 1000;

// Records of most models carry their time to the minute only. Records that
// share one such stamp are spread evenly over its minute in file order, so a
// log kept every second is drawn as a line rather than one bar per minute:
// record k of n sits at stamp + k * 60 / n.
inline constexpr ReviewSeconds kReviewStampSpread = 60;

struct ReviewRecord {
    // Where the record is drawn: its stamp, spread within its minute.
    ReviewSeconds time = 0;
    // The time the record itself carries.
    ReviewSeconds stamp = 0;
    // Date, counters and the sixteen value slots as the live display splits them.
    RecordValues values;
    // Probe type of WID-7 and DYK-2 records (slot 15), else 0.
    int probe = 0;

    bool operator==(const ReviewRecord&) const = default;
};

// Consecutive records of the overview: each slot's range, and the first
// record as the one shown for the bucket where no record is loaded.
struct OverviewBucket {
    std::size_t firstRecord = 0;
    std::size_t recordCount = 0;
    ReviewSeconds firstTime = 0;
    ReviewSeconds lastTime = 0;
    ReviewSeconds minTime = 0;
    ReviewSeconds maxTime = 0;
    std::array<float, kValueSlotCount> min{};
    std::array<float, kValueSlotCount> max{};
    // The probe of the first record, whose traces the bucket is drawn with,
    // and every probe in it: buckets are kept apart by probe while the
    // overview has room, but probes changing faster than that share them.
    int probe = 0;
    std::uint32_t probes = 0;
    ReviewRecord sample;
};

// A probe type as one bit of a set; types beyond the set share its last bit.
inline constexpr int kProbeSetBits = 32;
constexpr std::uint32_t ProbeBit(int probe) {
    return std::uint32_t{1} << (probe >= 0 && probe < kProbeSetBits ? probe : kProbeSetBits - 1);
}

struct CommentMark {
    // Where the comment is drawn: at the record before it in the file, or at
    // the first record for a comment above every record. Its own stamp comes
    // from the computer's clock, which need not agree with the instrument's.
    ReviewSeconds time = 0;
    std::size_t record = 0;
    // The stamp the comment line carries; nullopt when it does not read as one.
    std::optional<ReviewSeconds> written;
    // The comment as typed: its \n and \t escapes turned back into line
    // breaks and tabs.
    std::string text;
};

// A Diagnostics block sits between two records; it has no time of its own.
struct DiagnosticsBlock {
    ReviewSeconds after = 0;   // time of the record before it (of the one after it at the start)
    ReviewSeconds before = 0;  // time of the record after it (of the one before it at the end)
    int lines = 0;
};

struct ProbeChange {
    std::size_t record = 0;  // first record with the new probe
    ReviewSeconds time = 0;
    int fromProbe = 0;
    int toProbe = 0;
};

// Where the record `record` starts, with the state needed to go on reading there.
struct ReviewIndexEntry {
    std::size_t record = 0;
    int file = 0;
    std::uint64_t offset = 0;
    int blockState = kBlockNone;
    RecordYearCounter year;
    // The values before this record: a field that fails to parse keeps the
    // value of the record before, as on the live display.
    RecordValues carried;
    // The record is number groupPosition of the groupSize records that share
    // its stamp, which places it within the stamp's minute.
    std::size_t groupPosition = 0;
    std::size_t groupSize = 1;
};

// Which file a path led to when it was read: another one put in its place
// later has another.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct ReviewFile {
    std::string path;
    std::uint64_t size = 0;
    // Bytes that belong to whole lines; a torn last line lies beyond.
    std::uint64_t usedSize = 0;
    std::size_t firstRecord = 0;
    std::size_t recordCount = 0;
    FileIdentity identity;
};

// Told how far a long open has read (bytes of the file being read, and its
// size); returning false cancels the open.
using ReviewProgress = std::function<bool(std::uint64_t done, std::uint64_t size)>;
// Files from this size on have their records read on a second thread too
// (see SetWorkerBytes).
inline constexpr std::uint64_t kReviewWorkerBytes = 4 * 1024 * 1024;
// Lines between two progress calls.
inline constexpr int kReviewProgressLines = 8192;

struct ReviewOpenResult {
    bool ok = false;
    // The reader's status (100 for no error); the open's errno when the
    // file could not be opened or read.
    int status = 0;
    int errorNumber = 0;
    std::string message;
};

// What a look at a followed file found.
enum class ReviewGrowth {
    Same,     // no whole line was added
    Grew,     // lines were added and are in the series
    Changed,  // the file was replaced, cut short or cannot be read: see the message
};

struct ReviewAppendResult {
    ReviewGrowth growth = ReviewGrowth::Same;
    std::size_t records = 0;  // records added
    int errorNumber = 0;
    std::string message;
};

class ReviewSeries {
  public:
    // Reads `path` in one pass. The first record's year is chosen as the
    // export's `seedYear` setting chooses it: the year the file was created
    // (kSeedYearFile; the clock's year where that is unknown) or the clock's
    // year (the other settings: the axis needs a year even where the export
    // writes none). It is counted on at every turn of the year.
    ReviewOpenResult Open(const std::string& path, const Clock& clock, int seedYear = kSeedYearFile,
                          const ReviewProgress& progress = {});
    // Opens `path` and every file it continues in, as one series.
    ReviewOpenResult OpenChain(const std::string& path, const Clock& clock,
                               int seedYear = kSeedYearFile, const ReviewProgress& progress = {});

    // Reads the lines written to the last file since it was read, and adds
    // them to the series as if it had been read whole now: a log followed
    // while it runs is read once. A torn last line waits for its end. The
    // added part is read with the range re-read's classification: lines the
    // reader would have stopped at are passed over.
    ReviewAppendResult ReadAppended();

    InstrumentType Instrument() const { return instrument_; }
    // 11 for a logged file, 12 for a transfer.
    FileLineKind LoggingType() const { return loggingType_; }
    // 1 for a logged file: selects the VOQ's logged layout and the DYK-2's
    // probe handling, as a live Log does.
    int LogFlag() const;
    const std::vector<ReviewFile>& Files() const { return files_; }
    std::size_t RecordCount() const { return recordCount_; }
    ReviewSeconds FirstTime() const { return firstTime_; }
    ReviewSeconds LastTime() const { return lastTime_; }
    ReviewSeconds MinTime() const { return minTime_; }
    ReviewSeconds MaxTime() const { return maxTime_; }
    // Record lines that did not split into the instrument's values; they are
    // not part of the series.
    std::size_t UnreadableRecords() const { return unreadable_; }
    // Texts to show beside the review: a torn last line, an error on the last
    // line, records that could not be read, a chain that was cut.
    const std::vector<std::string>& Notices() const { return notices_; }
    // The reader's summary of the (first) file.
    const std::string& Summary() const { return summary_; }

    const std::vector<OverviewBucket>& Overview() const { return overview_; }
    const std::vector<ReviewIndexEntry>& Index() const { return index_; }
    const std::vector<CommentMark>& Comments() const { return comments_; }
    const std::vector<DiagnosticsBlock>& DiagnosticsBlocks() const { return diagnostics_; }
    const std::vector<ProbeChange>& ProbeChanges() const { return probeChanges_; }
    // The ";RecordingContinuesIn=" target of the last file read, looked for
    // beside that file (continued files are moved together); empty when it
    // ends the run. ContinuedFrom likewise for the first file.
    const std::string& ContinuesIn() const { return continuesIn_; }
    const std::string& ContinuedFrom() const { return continuedFrom_; }

    // True when every record is in memory.
    bool AllRecordsLoaded() const { return allLoaded_; }
    // The records at full resolution that are in memory: all of them, or the
    // range last loaded by LoadRange. Detail()[i] is record DetailFirst() + i.
    const std::vector<ReviewRecord>& Detail() const { return detail_; }
    std::size_t DetailFirst() const { return detailFirst_; }

    // The records whose overview buckets touch [from, to]; first > last when none.
    struct RecordRange {
        std::size_t first = 1;
        std::size_t last = 0;
        std::size_t Count() const { return first > last ? 0 : last - first + 1; }
    };
    RecordRange RecordsBetween(ReviewSeconds from, ReviewSeconds to) const;
    // Makes records [first, last] available in Detail(), re-reading them
    // from the files when they are not in memory. Refuses (with a message)
    // ranges beyond kReviewDetailLimit and files that can no longer be read.
    ReviewOpenResult LoadRange(RecordRange range);
    // The record of Detail(), or the overview's sample, nearest to `time`
    // among those within [from, to]; nullptr when there is none.
    const ReviewRecord* NearestDetail(ReviewSeconds time, ReviewSeconds from,
                                      ReviewSeconds to) const;
    const ReviewRecord* NearestSample(ReviewSeconds time, ReviewSeconds from,
                                      ReviewSeconds to) const;

    // Files at least this large have their record lines read on a second
    // thread too, ahead of this one, which checks the lines and takes those
    // values; the series is the same either way. For tests, which compare
    // the two.
    void SetWorkerBytes(std::uint64_t bytes) { workerBytes_ = bytes; }

  private:
    struct PassLine;

    void Clear();
    void NoteUnreadable();
    ReviewOpenResult ReadFile(const std::string& path, int fileIndex, int seedYear,
                              const ReviewProgress& progress, RecordYearCounter& year);
    void TakeLine(const PassLine& line, int fileIndex, const std::string& directory,
                  RecordYearCounter& year);
    void AddRecord(const ReviewRecord& record, bool spread);
    void AddToOverview(const ReviewRecord& record);
    void MergeOverview();
    // Gives the records of the stamp group that ends here their final times.
    // Closing the group at the end of what was read is provisional: lines
    // read later can add to it, so the Diagnostics edges in it are kept.
    void CloseGroup(bool provisional = false);
    // A Diagnostics block open at the end of a file lies on its last record.
    void CloseTrailingDiagnostics();
    // Sets a Diagnostics block's edge to the time of record `record`, now
    // and again when its group closes.
    void SetDiagnosticsEdge(bool before, std::size_t record);

    InstrumentType instrument_ = kNoInstrument;
    FileLineKind loggingType_ = FileLineKind::None;
    std::vector<ReviewFile> files_;
    std::size_t recordCount_ = 0;
    ReviewSeconds firstTime_ = 0;
    ReviewSeconds lastTime_ = 0;
    ReviewSeconds minTime_ = 0;
    ReviewSeconds maxTime_ = 0;
    std::size_t unreadable_ = 0;
    std::vector<std::string> notices_;
    std::string summary_;
    std::vector<OverviewBucket> overview_;
    std::size_t bucketSize_ = 1;
    // Buckets take records of any probe (see MergeOverview).
    bool mixedBuckets_ = false;
    std::vector<ReviewIndexEntry> index_;
    std::vector<CommentMark> comments_;
    std::vector<DiagnosticsBlock> diagnostics_;
    std::vector<ProbeChange> probeChanges_;
    std::string continuesIn_;
    std::string continuedFrom_;
    bool allLoaded_ = true;
    std::vector<ReviewRecord> detail_;
    std::size_t detailFirst_ = 0;
    // A Diagnostics block waiting for the record after it.
    bool diagnosticsOpen_ = false;
    int lastProbe_ = 0;
    // The values of the record before, which a record's missing fields keep.
    RecordValues carried_;
    // What the series' own parse of record lines remembers.
    RecordParseMemo parseMemo_;
    // Facts of the model of the record lines read, looked up when it changes.
    struct ModelFacts {
        InstrumentType instrument = kNoInstrument;
        bool hasProbe = false;
        bool spread = true;
    };
    ModelFacts model_;
    DayStartMemo dayStarts_;
    // Where the record being read starts, for the index.
    ReviewIndexEntry pendingEntry_;
    // The records that share the stamp of the last one, from groupStart_ on;
    // their times are provisional (the stamp) until the group closes.
    std::size_t groupStart_ = 0;
    ReviewSeconds groupStamp_ = 0;
    struct DiagnosticsEdge {
        std::size_t block = 0;
        bool before = false;
        std::size_t record = 0;
    };
    std::vector<DiagnosticsEdge> openEdges_;
    std::uint64_t workerBytes_ = kReviewWorkerBytes;
    // Where the last file's pass ended, for ReadAppended: the year count, the
    // block the last line left open, and a Diagnostics block open there.
    RecordYearCounter endYear_;
    // The latest times as they were before the provisional close: records
    // added to its group later make its spread times smaller, so the
    // maxima are taken again from these.
    struct OpenGroupMaxima {
        ReviewSeconds series = 0;
        std::vector<std::pair<std::size_t, ReviewSeconds>> buckets;
    };
    std::optional<OpenGroupMaxima> openGroupMaxima_;
    int endBlockState_ = kBlockNone;
    bool endInDiagnostics_ = false;
};

// Where record `position` of `size` sharing `stamp` is drawn.
ReviewSeconds SpreadTime(ReviewSeconds stamp, std::size_t position, std::size_t size);

// True for the models whose records carry only the minute: their records of
// one stamp are spread over it.
bool SpreadsStamps(InstrumentType instrument);

// The stamp and the unescaped text of a ";Comment=" line; false when the line
// is no comment. A comment whose stamp does not read keeps its text (all of
// it after the prefix when it has no tab) without a stamp.
bool ParseCommentLine(std::string_view line, CommentMark& mark);

// A ";RecordingContinuesIn=" target looked for in `directory`: continued
// files travel together, and the path written may be another computer's.
std::string ContinuationBeside(const std::string& target, const std::string& directory);

// Why a series that opened cannot be reviewed: it holds no record, so there
// is no time to draw it at. Empty when it can.
std::string NothingToReview(const ReviewSeries& series);

// The first file of the run `path` belongs to, found by following the
// ";RecordingContinuedFrom=" line at the top of each file back while the file
// it names exists; `path` itself when it starts the run.
std::string ReviewChainStart(const std::string& path);

// Where OpenChain has to start to show the whole run `series` is part of;
// nullopt when the series already shows all of it that can be found.
std::optional<std::string> WholeRunStart(const ReviewSeries& series);

}  // namespace harvold
