#include "review/review_series.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "common/file_io.h"
#include "common/paths.h"
#include "common/text_format.h"
#include "datafile/data_file_lines.h"
#include "datafile/data_file_reader.h"
#include "datafile/line_classifier.h"
#include "instrument/instrument_registry.h"
#include "instrument/instrument_traits.h"
#include "review/record_read_ahead.h"

namespace harvold {

// A line of the streaming pass as TakeLine takes it: the reader's state with it.
struct ReviewSeries::PassLine {
    FileLineKind kind = FileLineKind::None;
    int blockState = kBlockNone;
    InstrumentType instrument = kNoInstrument;
    bool logged = false;
    std::uint64_t start = 0;
    std::string_view text;
    // A record line already cut at its tabs, or nullptr.
    const RecordLineCuts* cuts = nullptr;
    // Its values, read whole apart from the record before, or nullptr.
    const RecordValues* whole = nullptr;
};

namespace {

constexpr std::string_view kContinuesInPrefix = ";RecordingContinuesIn=";
constexpr std::string_view kContinuedFromPrefix = ";RecordingContinuedFrom=";
constexpr std::string_view kCommentPrefix = ";Comment=";
// The re-read of a zoomed range goes through the file in pieces of this size.
constexpr std::size_t kReadChunk = 1024 * 1024;

// One record line as the live display reads it, in place over the values
// of the record before; false when it does not split into the instrument's
// values. A decimal comma reads as a point. The year is counted only for
// records that are read. The line may come cut, or with its values read whole.
// `hasProbe` tells whether the model's records carry a probe type.
bool ReadRecord(InstrumentType instrument, int logFlag, bool hasProbe, std::string_view line,
                RecordValues& carried, RecordYearCounter& year, ReviewRecord& record,
                RecordParseMemo& memo, DayStartMemo& days, const RecordLineCuts* cuts = nullptr,
                const RecordValues* whole = nullptr) {
    if (whole != nullptr) {
        StoreWholeRecord(instrument, logFlag, *whole, carried);
    } else if (cuts != nullptr
                   ? !ParseCutRecordLine(instrument, logFlag, line, *cuts, true, carried, &memo)
                   : !ParseRecordLine(instrument, logFlag, line, true, carried, &memo)) {
        return false;
    }
    record.values = carried;
    record.probe = hasProbe ? static_cast<int>(carried.values[kProbeSlot]) : 0;
    const int recordYear = year.Count(carried.month);
    record.stamp = days.Stamp(
        {recordYear, carried.month, carried.day, carried.hour, carried.minute, carried.second});
    record.time = record.stamp;
    return true;
}

// Lines the series takes something from; the pass reads past the others.
bool SeriesTakes(FileLineKind kind) {
    return kind == FileLineKind::Record || kind == FileLineKind::Comment ||
           kind == FileLineKind::DiagnosticsStart || kind == FileLineKind::ContinuesIn ||
           kind == FileLineKind::ContinuedFrom;
}

}  // namespace

namespace {

// A file opened for reading, with the reason when that failed.
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const std::string& path)
        : error_(OpenFile(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0, file_)) {}
    bool IsOpen() const { return file_.Valid(); }
    // The open file's identity and size; false with Error() set on failure.
    bool Identify(FileIdentity& identity, std::uint64_t& size) {
        struct stat info {};
        if (::fstat(file_.Get(), &info) != 0) {
            error_ = errno;
            return false;
        }
        identity = {static_cast<std::uint64_t>(info.st_dev),
                    static_cast<std::uint64_t>(info.st_ino)};
        size = static_cast<std::uint64_t>(info.st_size);
        return true;
    }
    int Error() const { return error_; }
    // Reads up to `length` bytes at `offset` into `out` (appended); the count
    // read, or -1 with Error() set.
    long long ReadAt(std::uint64_t offset, std::size_t length, std::string& out) {
        const std::size_t start = out.size();
        out.resize(start + length);
        std::size_t got = 0;
        if (const int error = ReadAllAt(file_.Get(), offset, out.data() + start, length, got);
            error != 0) {
            error_ = error;
            out.resize(start);
            return -1;
        }
        out.resize(start + got);
        return static_cast<long long>(got);
    }

  private:
    FileDescriptor file_;
    int error_;
};

// The size of the file, and whether it ends with a whole line.
struct FileEnd {
    std::uint64_t size = 0;
    bool endsWithLineBreak = true;
    FileIdentity identity;
};

std::optional<FileEnd> ReadFileEnd(const std::string& path, int& error) {
    ReadOnlyFile file(path);
    FileEnd end;
    if (!file.IsOpen() || !file.Identify(end.identity, end.size)) {
        error = file.Error();
        return std::nullopt;
    }
    if (end.size == 0) {
        return end;
    }
    std::string tail;
    if (file.ReadAt(end.size - 1, 1, tail) < 0) {
        error = file.Error();
        return std::nullopt;
    }
    // CR LF as written, or a lone LF where the file passed through another system.
    end.endsWithLineBreak = tail == "\n";
    return end;
}

}  // namespace

bool ParseCommentLine(std::string_view line, CommentMark& mark) {
    if (!line.starts_with(kCommentPrefix)) {
        return false;
    }
    const std::string stamp(line.substr(kCommentPrefix.size(), 19));
    int day = 0;
    int month = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int consumed = 0;
    const std::size_t tab = line.find('\t');
    if (std::sscanf(stamp.c_str(), "%2d/%2d/%4d %2d:%2d:%2d%n", &day, &month, &year, &hour, &minute,
                    &second, &consumed) == 6 &&
        consumed == 19) {
        mark.written = ToReviewSeconds({year, month, day, hour, minute, second});
        mark.text =
            tab == std::string_view::npos ? std::string() : UnescapeComment(line.substr(tab + 1));
    } else {
        mark.written.reset();
        mark.text =
            UnescapeComment(tab == std::string_view::npos ? line.substr(kCommentPrefix.size())
                                                          : line.substr(tab + 1));
    }
    return true;
}

std::string ContinuationBeside(const std::string& target, const std::string& directory) {
    // The path may have been written with either separator.
    const std::size_t cut = target.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
    if (name.empty()) {
        return std::string();
    }
    return directory.empty() ? name : JoinPath(directory, name);
}

namespace {

// The file a continued file continues from, as named on its first line.
std::optional<std::string> ContinuedFromOf(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    char buffer[4096];
    const bool read = std::fgets(buffer, sizeof buffer, file) != nullptr;
    std::fclose(file);
    if (!read) {
        return std::nullopt;
    }
    std::string_view line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (line.substr(0, kContinuedFromPrefix.size()) != kContinuedFromPrefix) {
        return std::nullopt;
    }
    const std::string previous = ContinuationBeside(
        std::string(line.substr(kContinuedFromPrefix.size())), DirectoryOf(path, false));
    if (previous.empty()) {
        return std::nullopt;
    }
    return previous;
}

}  // namespace

std::string NothingToReview(const ReviewSeries& series) {
    if (series.RecordCount() > 0 || series.Files().empty()) {
        return std::string();
    }
    return FormatText("'%s' holds no records; there is nothing to show.",
                      series.Files().front().path.c_str());
}

std::string ReviewChainStart(const std::string& path) {
    std::vector<std::string> seen{path};
    while (static_cast<int>(seen.size()) < kReviewMaxChainFiles) {
        const std::optional<std::string> previous = ContinuedFromOf(seen.back());
        if (!previous || !FileExists(*previous, false) ||
            std::find(seen.begin(), seen.end(), *previous) != seen.end()) {
            break;
        }
        seen.push_back(*previous);
    }
    return seen.back();
}

std::optional<std::string> WholeRunStart(const ReviewSeries& series) {
    if (series.Files().empty()) {
        return std::nullopt;
    }
    const std::string& first = series.Files().front().path;
    const std::string start = ReviewChainStart(first);
    // A chain that was cut stays cut: opening it again ends at the same place.
    const bool more = series.Files().size() == 1 && !series.ContinuesIn().empty() &&
                      FileExists(series.ContinuesIn(), false);
    if (start == first && !more) {
        return std::nullopt;
    }
    return start;
}

int ReviewSeries::LogFlag() const {
    return loggingType_ == FileLineKind::LoggedHeader ? 1 : 0;
}

void ReviewSeries::Clear() {
    const std::uint64_t workerBytes = workerBytes_;
    *this = ReviewSeries();
    workerBytes_ = workerBytes;
}

ReviewOpenResult ReviewSeries::Open(const std::string& path, const Clock& clock, int seedYear,
                                    const ReviewProgress& progress) {
    Clear();
    RecordYearCounter year{clock.Now().year, 0};
    ReviewOpenResult result = ReadFile(path, 0, seedYear, progress, year);
    if (!result.ok) {
        Clear();
    }
    CloseGroup(true);
    endYear_ = year;
    NoteUnreadable();
    return result;
}

ReviewOpenResult ReviewSeries::OpenChain(const std::string& path, const Clock& clock, int seedYear,
                                         const ReviewProgress& progress) {
    Clear();
    RecordYearCounter year{clock.Now().year, 0};
    ReviewOpenResult first = ReadFile(path, 0, seedYear, progress, year);
    if (!first.ok) {
        Clear();
        return first;
    }
    std::vector<std::string> seen{path};
    while (!continuesIn_.empty()) {
        const std::string next = continuesIn_;
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) {
            notices_.push_back(
                FormatText("The continuation of '%s' leads back to a file already "
                           "shown; the review stops there.",
                           seen.back().c_str()));
            break;
        }
        if (static_cast<int>(seen.size()) >= kReviewMaxChainFiles) {
            notices_.push_back(
                FormatText("The run goes on beyond %d files; the review stops "
                           "after '%s'.",
                           kReviewMaxChainFiles, seen.back().c_str()));
            break;
        }
        seen.push_back(next);
        continuesIn_.clear();
        // A file that cannot join the run leaves the run as it was before it.
        ReviewSeries before = *this;
        const ReviewOpenResult more =
            ReadFile(next, static_cast<int>(files_.size()), seedYear, progress, year);
        if (!more.ok) {
            *this = std::move(before);
            notices_.push_back(more.message);
            break;
        }
    }
    CloseGroup(true);
    endYear_ = year;
    NoteUnreadable();
    return first;
}

// What one line of the streaming pass adds to the series.
void ReviewSeries::TakeLine(const PassLine& line, int fileIndex, const std::string& directory,
                            RecordYearCounter& year) {
    const FileLineKind kind = line.kind;
    if (kind == FileLineKind::Record && line.blockState == kBlockDiagnostics) {
        if (!diagnostics_.empty() && diagnosticsOpen_) {
            ++diagnostics_.back().lines;
        }
    } else if (kind == FileLineKind::Record) {
        // Only an index entry needs the state from before the record.
        if (recordCount_ % kReviewIndexStep == 0) {
            pendingEntry_ = ReviewIndexEntry{recordCount_,    fileIndex, line.start,
                                             line.blockState, year,      carried_};
        }
        if (line.instrument != model_.instrument) {
            model_ = {line.instrument, TraitsOf(line.instrument).hasProbe,
                      SpreadsStamps(line.instrument)};
        }
        ReviewRecord record;
        if (ReadRecord(line.instrument, line.logged ? 1 : 0, model_.hasProbe, line.text, carried_,
                       year, record, parseMemo_, dayStarts_, line.cuts, line.whole)) {
            AddRecord(record, model_.spread);
        } else {
            ++unreadable_;
        }
    } else if (kind == FileLineKind::Comment) {
        CommentMark mark;
        if (ParseCommentLine(line.text, mark)) {
            // Placed at the record before it; its time is final when that
            // record's stamp group closes (or, above every record, when the
            // first record comes).
            mark.record = recordCount_ > 0 ? recordCount_ - 1 : 0;
            mark.time = lastTime_;
            comments_.push_back(std::move(mark));
        }
    } else if (kind == FileLineKind::DiagnosticsStart) {
        diagnostics_.push_back({lastTime_, lastTime_, 0});
        if (recordCount_ > 0) {
            SetDiagnosticsEdge(false, recordCount_ - 1);
            SetDiagnosticsEdge(true, recordCount_ - 1);
        }
        diagnosticsOpen_ = true;
    } else if (kind == FileLineKind::ContinuesIn) {
        continuesIn_ =
            ContinuationBeside(std::string(line.text.substr(kContinuesInPrefix.size())), directory);
    } else if (kind == FileLineKind::ContinuedFrom && fileIndex == 0) {
        continuedFrom_ = ContinuationBeside(
            std::string(line.text.substr(kContinuedFromPrefix.size())), directory);
    }
}

void ReviewSeries::NoteUnreadable() {
    if (unreadable_ > 0) {
        notices_.push_back(FormatText(
            "%zu record line(s) did not split into values and are not shown.", unreadable_));
    }
}

ReviewOpenResult ReviewSeries::ReadFile(const std::string& path, int fileIndex, int seedYear,
                                        const ReviewProgress& progress, RecordYearCounter& year) {
    ReviewOpenResult result;
    int endError = 0;
    const std::optional<FileEnd> end = ReadFileEnd(path, endError);
    DataFileReader reader;
    if (!end || reader.Open(path) == 0) {
        result.errorNumber = end ? reader.OpenErrorNumber() : endError;
        result.message = FormatText("Unable to Open\r\n'%s'\r\n%s", path.c_str(),
                                    std::strerror(result.errorNumber));
        return result;
    }
    if (fileIndex == 0 && seedYear == kSeedYearFile) {
        std::optional<int> created = reader.FileCreationYear();
        if (created) {
            year = RecordYearCounter{*created, 0};
        }
    }
    ReviewFile file{path, end->size, end->size, recordCount_, 0, end->identity};
    const std::size_t firstNotice = notices_.size();
    const std::string directory = DirectoryOf(path, false);
    int statusBefore = 0;  // the reader's status before the line being read
    bool tornStop = false;
    // A large file's record lines are read on a second thread too.
    std::optional<RecordReadAhead> ahead;
    bool aheadTried = end->size < workerBytes_;
    RecordLineCuts cuts;
    int blockBefore = kBlockNone;
    for (;;) {
        statusBefore = reader.Status();
        blockBefore = reader.BlockState();
        const FileLineKind kind = reader.NextLine();
        if (reader.AtEnd() && !end->endsWithLineBreak && reader.LineStart() < end->size) {
            // Written up to a crash or a full disk: the part-line is left out.
            file.usedSize = reader.LineStart();
            tornStop = true;
            notices_.push_back(
                FormatText("The last line of '%s' is incomplete (line %d); it is not shown.",
                           path.c_str(), reader.LineNumber()));
            break;
        }
        if (SeriesTakes(kind)) {
            PassLine line{kind,
                          reader.BlockState(),
                          reader.Instrument(),
                          reader.LoggingType() == FileLineKind::LoggedHeader,
                          reader.LineStart(),
                          reader.Line()};
            if (kind == FileLineKind::Record && line.blockState != kBlockDiagnostics) {
                const int logFlag = line.logged ? 1 : 0;
                if (!aheadTried) {
                    aheadTried = true;
                    if (IsKnownInstrument(line.instrument)) {
                        ahead.emplace(path, end->identity.device, end->identity.inode, line.start,
                                      line.instrument, logFlag);
                        reader.SetKnownRecordLines(&*ahead);
                    }
                }
                if (ahead) {
                    line.whole = ahead->ValuesAt(line.start, line.text, line.instrument, logFlag);
                }
                // The reader has found the line's tabs already.
                const auto tabs = reader.RecordTabs();
                if (line.whole == nullptr && tabs) {
                    CutRecordLineAt(line.instrument, logFlag, line.text, *tabs, cuts);
                    line.cuts = &cuts;
                }
            }
            TakeLine(line, fileIndex, directory, year);
        }
        if (kind == FileLineKind::PassStopped || reader.AtEnd()) {
            break;
        }
        if (progress && reader.LineNumber() % kReviewProgressLines == 0 &&
            !progress(reader.LineStart(), end->size)) {
            result.message = FormatText("Opening '%s' was cancelled.", path.c_str());
            return result;
        }
    }
    reader.SetKnownRecordLines(nullptr);
    ahead.reset();
    if (reader.ReadErrorNumber() != 0) {
        result.errorNumber = reader.ReadErrorNumber();
        result.message = FormatText("Unable to read\r\n'%s'\r\n%s", path.c_str(),
                                    std::strerror(result.errorNumber));
        return result;
    }
    result.status = tornStop ? statusBefore : reader.Status();
    const bool reachedEnd = reader.AtEnd();
    if (!reachedEnd || !IsKnownInstrument(reader.Instrument())) {
        result.status = reader.Status();
        // A pass that stopped without an error stopped at a line that must
        // end the file (a trailer); the summary alone would read as success.
        const std::string why = result.status == kReaderOk && IsKnownInstrument(reader.Instrument())
                                    ? FormatText("Line %d = '%s' is not the last line",
                                                 reader.LineNumber(), reader.QuotedLine().c_str())
                                    : reader.Summary();
        result.message = FormatText("Unable to review\r\n'%s'\r\n%s", path.c_str(), why.c_str());
        notices_.resize(firstNotice);
        return result;
    }
    if (fileIndex > 0 && reader.Instrument() != instrument_) {
        result.status = reader.Status();
        result.message =
            FormatText("'%s' holds %s records, not %s records; the review stops before it.",
                       path.c_str(), DataFileReader::InstrumentName(reader.Instrument()).c_str(),
                       DataFileReader::InstrumentName(instrument_).c_str());
        notices_.resize(firstNotice);
        return result;
    }
    if (result.status != kReaderOk) {
        // An error on the very last line: the export is offered too.
        notices_.push_back(reader.Summary());
    }
    if (fileIndex == 0) {
        instrument_ = reader.Instrument();
        loggingType_ = reader.LoggingType();
        summary_ = reader.Summary();
    }
    CloseTrailingDiagnostics();
    endBlockState_ = tornStop ? blockBefore : reader.BlockState();
    file.recordCount = recordCount_ - file.firstRecord;
    files_.push_back(file);
    result.ok = true;
    return result;
}

ReviewSeconds SpreadTime(ReviewSeconds stamp, std::size_t position, std::size_t size) {
    return stamp + static_cast<ReviewSeconds>(position) * kReviewStampSpread /
                       static_cast<ReviewSeconds>(size);
}

bool SpreadsStamps(InstrumentType instrument) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    return profile == nullptr ||
           (profile->slotMap->header.second < 0 && profile->liveSlotMap->header.second < 0);
}

void ReviewSeries::AddRecord(const ReviewRecord& record, bool spread) {
    const std::size_t position = recordCount_;
    const bool sameGroup = position > 0 && spread && record.stamp == groupStamp_;
    if (!sameGroup) {
        CloseGroup();
        groupStart_ = position;
        groupStamp_ = record.stamp;
    }
    if (position % kReviewIndexStep == 0) {
        index_.push_back(pendingEntry_);
    }
    if (position == 0) {
        firstTime_ = minTime_ = maxTime_ = record.time;
        if (!diagnostics_.empty()) {
            SetDiagnosticsEdge(false, 0);
        }
        for (CommentMark& mark : comments_) {
            mark.time = record.time;
        }
    } else if (record.probe != lastProbe_) {
        probeChanges_.push_back({position, record.time, lastProbe_, record.probe});
    }
    if (diagnosticsOpen_ && !diagnostics_.empty()) {
        SetDiagnosticsEdge(true, position);
        diagnosticsOpen_ = false;
    }
    lastProbe_ = record.probe;
    lastTime_ = record.time;
    minTime_ = std::min(minTime_, record.time);
    maxTime_ = std::max(maxTime_, record.time);
    if (allLoaded_) {
        if (detail_.size() < kReviewDetailLimit) {
            detail_.push_back(record);
        } else {
            // Too many to keep: from here on the overview and the index serve.
            allLoaded_ = false;
            std::vector<ReviewRecord>().swap(detail_);
        }
    }
    AddToOverview(record);
    ++recordCount_;
}

void ReviewSeries::SetDiagnosticsEdge(bool before, std::size_t record) {
    DiagnosticsBlock& block = diagnostics_.back();
    (before ? block.before : block.after) = groupStamp_;
    openEdges_.push_back({diagnostics_.size() - 1, before, record});
}

void ReviewSeries::CloseTrailingDiagnostics() {
    endInDiagnostics_ = diagnosticsOpen_ && !diagnostics_.empty();
    if (endInDiagnostics_) {
        if (recordCount_ > 0) {
            SetDiagnosticsEdge(true, recordCount_ - 1);
        }
        diagnosticsOpen_ = false;
    }
}

void ReviewSeries::CloseGroup(bool provisional) {
    if (recordCount_ <= groupStart_) {
        return;
    }
    const std::size_t size = recordCount_ - groupStart_;
    openGroupMaxima_.reset();
    if (provisional) {
        OpenGroupMaxima maxima{maxTime_, {}};
        for (std::size_t b = overview_.size();
             b > 0 && overview_[b - 1].firstRecord + overview_[b - 1].recordCount > groupStart_;
             --b) {
            maxima.buckets.emplace_back(b - 1, overview_[b - 1].maxTime);
        }
        openGroupMaxima_ = std::move(maxima);
    }
    const auto timeOf = [&](std::size_t record) {
        return SpreadTime(groupStamp_, record - groupStart_, size);
    };
    const ReviewSeconds last = timeOf(recordCount_ - 1);
    lastTime_ = last;
    maxTime_ = std::max(maxTime_, last);
    if (size == 1) {
        // Its times are final already.
        if (!provisional) {
            openEdges_.clear();
        }
        return;
    }
    if (allLoaded_) {
        for (std::size_t record = groupStart_; record < recordCount_; ++record) {
            detail_[record - detailFirst_].time = timeOf(record);
        }
    }
    // The group is the end of the series so far: only the last buckets,
    // probe changes and index entries can hold its records.
    for (auto bucket = overview_.rbegin();
         bucket != overview_.rend() && bucket->firstRecord + bucket->recordCount > groupStart_;
         ++bucket) {
        const std::size_t lastRecord = bucket->firstRecord + bucket->recordCount - 1;
        bucket->lastTime = timeOf(lastRecord);
        bucket->maxTime = std::max(bucket->maxTime, bucket->lastTime);
        if (bucket->firstRecord >= groupStart_) {
            bucket->firstTime = bucket->minTime = bucket->sample.time = timeOf(bucket->firstRecord);
        }
    }
    for (auto change = probeChanges_.rbegin();
         change != probeChanges_.rend() && change->record >= groupStart_; ++change) {
        change->time = timeOf(change->record);
    }
    for (auto entry = index_.rbegin(); entry != index_.rend() && entry->record >= groupStart_;
         ++entry) {
        entry->groupPosition = entry->record - groupStart_;
        entry->groupSize = size;
    }
    for (auto mark = comments_.rbegin(); mark != comments_.rend() && mark->record >= groupStart_;
         ++mark) {
        mark->time = timeOf(mark->record);
    }
    for (const DiagnosticsEdge& edge : openEdges_) {
        DiagnosticsBlock& block = diagnostics_[edge.block];
        (edge.before ? block.before : block.after) = timeOf(edge.record);
    }
    if (!provisional) {
        openEdges_.clear();
    }
}

namespace {

using SlotValues = std::array<float, kValueSlotCount>;

// min = std::min(min, values) and max = std::max(max, values) slot by slot,
// four slots at a time where the processor can: this runs for every record.
void WidenRange(SlotValues& min, SlotValues& max, const SlotValues& values) {
#if defined(__SSE2__)
    static_assert(kValueSlotCount % 4 == 0);
    for (std::size_t slot = 0; slot < kValueSlotCount; slot += 4) {
        const __m128 value = _mm_loadu_ps(values.data() + slot);
        // minps and maxps take `value` only where it compares below or above,
        // as std::min and std::max do: a NaN on either side keeps the range.
        _mm_storeu_ps(min.data() + slot, _mm_min_ps(value, _mm_loadu_ps(min.data() + slot)));
        _mm_storeu_ps(max.data() + slot, _mm_max_ps(value, _mm_loadu_ps(max.data() + slot)));
    }
#else
    for (std::size_t slot = 0; slot < kValueSlotCount; ++slot) {
        min[slot] = std::min(min[slot], values[slot]);
        max[slot] = std::max(max[slot], values[slot]);
    }
#endif
}

}  // namespace

void ReviewSeries::AddToOverview(const ReviewRecord& record) {
    if (!overview_.empty() && overview_.back().recordCount < bucketSize_ &&
        (mixedBuckets_ || overview_.back().probes == ProbeBit(record.probe))) {
        OverviewBucket& bucket = overview_.back();
        ++bucket.recordCount;
        bucket.probes |= ProbeBit(record.probe);
        bucket.lastTime = record.time;
        bucket.minTime = std::min(bucket.minTime, record.time);
        bucket.maxTime = std::max(bucket.maxTime, record.time);
        WidenRange(bucket.min, bucket.max, record.values.values);
        return;
    }
    OverviewBucket bucket;
    bucket.firstRecord = recordCount_;
    bucket.recordCount = 1;
    bucket.firstTime = bucket.lastTime = bucket.minTime = bucket.maxTime = record.time;
    bucket.min = bucket.max = record.values.values;
    bucket.probe = record.probe;
    bucket.probes = ProbeBit(record.probe);
    bucket.sample = record;
    overview_.push_back(bucket);
    if (overview_.size() > 2 * kReviewOverviewBuckets) {
        MergeOverview();
    }
}

// Halves the overview by joining neighbours. Buckets of different probes are
// joined only when probes change so often that keeping them apart would not
// bound the overview.
void ReviewSeries::MergeOverview() {
    bucketSize_ *= 2;
    for (bool anyProbe : {false, true}) {
        std::vector<OverviewBucket> merged;
        merged.reserve(overview_.size() / 2 + 1);
        for (std::size_t i = 0; i < overview_.size(); ++i) {
            OverviewBucket bucket = overview_[i];
            if (i + 1 < overview_.size() &&
                (anyProbe || overview_[i + 1].probes == bucket.probes)) {
                const OverviewBucket& next = overview_[++i];
                bucket.recordCount += next.recordCount;
                bucket.probes |= next.probes;
                bucket.lastTime = next.lastTime;
                bucket.minTime = std::min(bucket.minTime, next.minTime);
                bucket.maxTime = std::max(bucket.maxTime, next.maxTime);
                for (std::size_t slot = 0; slot < kValueSlotCount; ++slot) {
                    bucket.min[slot] = std::min(bucket.min[slot], next.min[slot]);
                    bucket.max[slot] = std::max(bucket.max[slot], next.max[slot]);
                }
            }
            merged.push_back(bucket);
        }
        overview_ = std::move(merged);
        if (overview_.size() <= 3 * kReviewOverviewBuckets / 2) {
            return;
        }
        // Probes change too often to keep them apart: from here on the
        // buckets fill up whatever the probe, so that they stay even in size
        // (a new bucket for every short run would leave the early part of
        // the run to a few huge ones).
        mixedBuckets_ = true;
    }
}

ReviewSeries::RecordRange ReviewSeries::RecordsBetween(ReviewSeconds from, ReviewSeconds to) const {
    RecordRange range;
    for (const OverviewBucket& bucket : overview_) {
        if (bucket.maxTime < from || bucket.minTime > to) {
            continue;
        }
        const std::size_t last = bucket.firstRecord + bucket.recordCount - 1;
        if (range.first > range.last) {
            range = {bucket.firstRecord, last};
        } else {
            range.first = std::min(range.first, bucket.firstRecord);
            range.last = std::max(range.last, last);
        }
    }
    return range;
}

namespace {

// Reads the records of a range again from an index entry on, with the same
// classification, carried state and stamp groups as the first pass.
class RangeReader {
  public:
    RangeReader(const std::vector<ReviewIndexEntry>& index, ReviewSeries::RecordRange range,
                InstrumentType instrument, int logFlag)
        : index_(index),
          range_(range),
          instrument_(instrument),
          logFlag_(logFlag),
          hasProbe_(TraitsOf(instrument).hasProbe),
          spread_(SpreadsStamps(instrument)) {
        const ReviewIndexEntry& start = index[range.first / kReviewIndexStep];
        position_ = start.record;
        carried_ = start.carried;
        year_ = start.year;
        blockState_ = start.blockState;
        groupStart_ = start.record - start.groupPosition;
        groupSize_ = start.groupSize;
        loaded_.reserve(range.Count());
    }

    // A continuation file starts outside any block, with its header to come.
    // Records before a header could not be read in the first pass, which knew
    // no instrument yet; they are passed over here too.
    void NextFile() {
        blockState_ = kBlockNone;
        headerSeen_ = false;
    }
    // The range is read and each of its records has its time.
    bool Done() const { return position_ > range_.last && waiting_ == 0; }
    // The files end: so does the last group.
    void Finish() {
        if (waiting_ > 0) {
            CloseGroup(position_ - groupStart_);
        }
    }
    std::vector<ReviewRecord>& Loaded() { return loaded_; }

    void Take(std::string_view line) {
        const FileLineKind kind =
            line.empty() ? FileLineKind::Malformed : classifier_.Classify(line);
        if (kind == FileLineKind::LoggedHeader || kind == FileLineKind::TransferHeader) {
            headerSeen_ = true;
        } else if (kind == FileLineKind::DiagnosticsStart) {
            blockState_ = kBlockDiagnostics;
        } else if (kind == FileLineKind::FencedStart) {
            blockState_ = kBlockFenced;
        } else if (kind == FileLineKind::DiagnosticsEnd || kind == FileLineKind::FencedEnd) {
            blockState_ = kBlockNone;
        } else if (kind == FileLineKind::Record && blockState_ != kBlockDiagnostics &&
                   headerSeen_) {
            ReviewRecord record;
            if (!ReadRecord(instrument_, logFlag_, hasProbe_, line, carried_, year_, record, memo_,
                            days_)) {
                return;
            }
            Place(record);
            ++position_;
            if (position_ > range_.last && waiting_ > 0) {
                LookAhead();
            }
        }
    }

  private:
    // Times the record when its group's size is known, else leaves it
    // waiting for the group to close.
    void Place(ReviewRecord& record) {
        if (!started_) {
            started_ = true;
            groupStamp_ = record.stamp;
        } else if (!spread_ || record.stamp != groupStamp_) {
            CloseGroup(position_ - groupStart_);
            groupStart_ = position_;
            groupStamp_ = record.stamp;
            groupSize_ = 0;
        }
        if (position_ < range_.first || position_ > range_.last) {
            return;
        }
        if (groupSize_ > 0) {
            record.time = SpreadTime(groupStamp_, position_ - groupStart_, groupSize_);
        } else {
            ++waiting_;
        }
        loaded_.push_back(record);
    }

    void CloseGroup(std::size_t size) {
        groupSize_ = size;
        const std::size_t end = range_.first + loaded_.size();
        for (std::size_t record = end - waiting_; record < end; ++record) {
            loaded_[record - range_.first].time =
                SpreadTime(groupStamp_, record - groupStart_, size);
        }
        waiting_ = 0;
    }

    // The group at the end of the range goes on: when it reaches the next
    // index entry, that entry knows its size; otherwise it closes before it.
    void LookAhead() {
        const std::size_t next = range_.last / kReviewIndexStep + 1;
        if (next < index_.size()) {
            const ReviewIndexEntry& entry = index_[next];
            if (entry.groupPosition > 0 && entry.record - entry.groupPosition == groupStart_) {
                CloseGroup(entry.groupSize);
            }
        }
    }

    const std::vector<ReviewIndexEntry>& index_;
    ReviewSeries::RecordRange range_;
    InstrumentType instrument_;
    int logFlag_;
    bool hasProbe_;
    bool spread_;
    std::size_t position_ = 0;
    RecordValues carried_;
    RecordYearCounter year_;
    int blockState_ = kBlockNone;
    // The stamp group of the last record read, and records of the range
    // still waiting for its size (0 while unknown).
    bool started_ = false;
    std::size_t groupStart_ = 0;
    ReviewSeconds groupStamp_ = 0;
    std::size_t groupSize_ = 0;
    std::size_t waiting_ = 0;
    bool headerSeen_ = true;
    RecordParseMemo memo_;
    DayStartMemo days_;
    LineClassifier classifier_;
    std::vector<ReviewRecord> loaded_;
};

std::string ChangedMessage(const std::string& path) {
    return FormatText("'%s' has changed since it was opened.", path.c_str());
}

// Hands the whole lines of `file` from `offset` on to `reader` until it has
// its range, reading a piece at a time.
ReviewOpenResult ReadLinesInto(const ReviewFile& file, std::uint64_t offset, RangeReader& reader) {
    ReviewOpenResult result;
    ReadOnlyFile input(file.path);
    if (!input.IsOpen()) {
        result.errorNumber = input.Error();
        result.message = FormatText("Unable to Open\r\n'%s'\r\n%s", file.path.c_str(),
                                    std::strerror(result.errorNumber));
        return result;
    }
    // Another file put in its place, or the file cut short, no longer
    // holds the records the index points to. (Lines added at the end leave
    // the part read alone.)
    FileIdentity identity;
    std::uint64_t size = 0;
    if (!input.Identify(identity, size)) {
        result.errorNumber = input.Error();
        result.message = FormatText("Unable to read\r\n'%s'\r\n%s", file.path.c_str(),
                                    std::strerror(result.errorNumber));
        return result;
    }
    if (identity != file.identity || size < file.usedSize) {
        result.message = ChangedMessage(file.path);
        return result;
    }
    std::string buffer;
    while (!reader.Done() && offset < file.usedSize) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, file.usedSize - offset));
        const long long got = input.ReadAt(offset, want, buffer);
        if (got < 0) {
            result.errorNumber = input.Error();
            result.message = FormatText("Unable to read\r\n'%s'\r\n%s", file.path.c_str(),
                                        std::strerror(result.errorNumber));
            return result;
        }
        if (got == 0) {
            result.message = ChangedMessage(file.path);
            return result;
        }
        offset += static_cast<std::uint64_t>(got);
        // Lines end at CR LF as written, or at a lone LF; the used part of a
        // file ends with one.
        std::size_t lineStart = 0;
        for (std::size_t lineEnd = buffer.find('\n');
             lineEnd != std::string::npos && !reader.Done();
             lineEnd = buffer.find('\n', lineStart)) {
            std::string_view line(buffer.data() + lineStart, lineEnd - lineStart);
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
            reader.Take(line.substr(0, line.find('\0')));
            lineStart = lineEnd + 1;
        }
        buffer.erase(0, lineStart);
    }
    result.ok = true;
    return result;
}

}  // namespace

ReviewOpenResult ReviewSeries::LoadRange(RecordRange range) {
    ReviewOpenResult result;
    result.status = kReaderOk;
    if (allLoaded_ || range.Count() == 0 ||
        (range.first >= detailFirst_ && range.last < detailFirst_ + detail_.size())) {
        result.ok = true;
        return result;
    }
    if (range.Count() > kReviewDetailLimit || range.last >= recordCount_) {
        result.message = FormatText("%zu records are too many to show one by one.", range.Count());
        return result;
    }
    const ReviewIndexEntry& start = index_[range.first / kReviewIndexStep];
    RangeReader reader(index_, range, instrument_, LogFlag());
    for (auto fileIndex = static_cast<std::size_t>(start.file);
         fileIndex < files_.size() && !reader.Done(); ++fileIndex) {
        const bool first = fileIndex == static_cast<std::size_t>(start.file);
        if (!first) {
            reader.NextFile();
        }
        const ReviewOpenResult read =
            ReadLinesInto(files_[fileIndex], first ? start.offset : 0, reader);
        if (!read.ok) {
            return read;
        }
    }
    reader.Finish();
    if (reader.Loaded().size() != range.Count()) {
        result.message = ChangedMessage(files_[static_cast<std::size_t>(start.file)].path);
        return result;
    }
    detail_ = std::move(reader.Loaded());
    detailFirst_ = range.first;
    result.ok = true;
    return result;
}

ReviewAppendResult ReviewSeries::ReadAppended() {
    ReviewAppendResult result;
    if (files_.empty()) {
        return result;
    }
    ReviewFile& file = files_.back();
    ReadOnlyFile input(file.path);
    FileIdentity identity;
    std::uint64_t size = 0;
    if (!input.IsOpen() || !input.Identify(identity, size)) {
        result.growth = ReviewGrowth::Changed;
        result.errorNumber = input.Error();
        result.message = FormatText("Unable to read\r\n'%s'\r\n%s", file.path.c_str(),
                                    std::strerror(result.errorNumber));
        return result;
    }
    // Another file in its place, or the file cut short: what was read of it
    // no longer stands.
    if (identity != file.identity || size < file.usedSize) {
        result.growth = ReviewGrowth::Changed;
        result.message = ChangedMessage(file.path);
        return result;
    }
    if (size == file.size) {
        return result;
    }
    const std::size_t recordsBefore = recordCount_;
    const int fileIndex = static_cast<int>(files_.size()) - 1;
    // The last stamp group is open again: the lines added may belong to it.
    if (openGroupMaxima_) {
        maxTime_ = openGroupMaxima_->series;
        for (const auto& [bucket, maxTime] : openGroupMaxima_->buckets) {
            overview_[bucket].maxTime = maxTime;
        }
        openGroupMaxima_.reset();
    }
    const std::string directory = DirectoryOf(file.path, false);
    const bool logged = loggingType_ == FileLineKind::LoggedHeader;
    diagnosticsOpen_ = endInDiagnostics_;
    LineClassifier classifier;
    std::string buffer;
    const std::uint64_t usedBefore = file.usedSize;
    std::uint64_t offset = usedBefore;  // file offset of buffer[0]
    while (offset + buffer.size() < size) {
        const auto want = static_cast<std::size_t>(
            std::min<std::uint64_t>(kReadChunk, size - offset - buffer.size()));
        const long long got = input.ReadAt(offset + buffer.size(), want, buffer);
        if (got <= 0) {
            // Cut short while being read: the whole lines so far stay.
            break;
        }
        std::size_t lineStart = 0;
        for (std::size_t lineEnd = buffer.find('\n'); lineEnd != std::string::npos;
             lineEnd = buffer.find('\n', lineStart)) {
            std::string_view text(buffer.data() + lineStart, lineEnd - lineStart);
            if (text.ends_with('\r')) {
                text.remove_suffix(1);
            }
            text = text.substr(0, text.find('\0'));
            const FileLineKind kind =
                text.empty() ? FileLineKind::Malformed : classifier.Classify(text);
            if (kind == FileLineKind::DiagnosticsStart) {
                endBlockState_ = kBlockDiagnostics;
            } else if (kind == FileLineKind::FencedStart) {
                endBlockState_ = kBlockFenced;
            } else if (kind == FileLineKind::DiagnosticsEnd || kind == FileLineKind::FencedEnd) {
                endBlockState_ = kBlockNone;
            }
            if (SeriesTakes(kind)) {
                TakeLine({kind, endBlockState_, instrument_, logged, offset + lineStart, text},
                         fileIndex, directory, endYear_);
            }
            lineStart = lineEnd + 1;
        }
        buffer.erase(0, lineStart);
        offset += lineStart;
    }
    file.size = size;
    file.usedSize = offset;
    CloseTrailingDiagnostics();
    CloseGroup(true);
    file.recordCount = recordCount_ - file.firstRecord;
    result.records = recordCount_ - recordsBefore;
    result.growth = offset > usedBefore ? ReviewGrowth::Grew : ReviewGrowth::Same;
    return result;
}

namespace {

template <typename Items, typename TimeOf>
std::size_t NearestIndex(const Items& items, ReviewSeconds time, ReviewSeconds from,
                         ReviewSeconds to, TimeOf timeOf) {
    std::size_t best = items.size();
    ReviewSeconds bestDistance = std::numeric_limits<ReviewSeconds>::max();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ReviewSeconds at = timeOf(items[i]);
        if (at < from || at > to) {
            continue;
        }
        const ReviewSeconds distance = at > time ? at - time : time - at;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

const ReviewRecord* ReviewSeries::NearestDetail(ReviewSeconds time, ReviewSeconds from,
                                                ReviewSeconds to) const {
    const std::size_t at = NearestIndex(detail_, time, from, to,
                                        [](const ReviewRecord& record) { return record.time; });
    return at < detail_.size() ? &detail_[at] : nullptr;
}

const ReviewRecord* ReviewSeries::NearestSample(ReviewSeconds time, ReviewSeconds from,
                                                ReviewSeconds to) const {
    const std::size_t at = NearestIndex(
        overview_, time, from, to, [](const OverviewBucket& bucket) { return bucket.sample.time; });
    return at < overview_.size() ? &overview_[at].sample : nullptr;
}

}  // namespace harvold
