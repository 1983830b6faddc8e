#include "datafile/data_file_reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "common/file_io.h"
#include "common/split_text.h"
#include "common/text_escape.h"
#include "common/text_format.h"
#include "instrument/instrument_registry.h"

namespace harvold {

namespace {

// Large enough that a read brings in thousands of lines; a line that does not
// fit is gathered apart.
constexpr size_t kBufferSize = 256 * 1024;
// How much of an over-long line an error text quotes.
constexpr size_t kQuotedPrefix = 256;

// The profile gives this column line (";..." without CR LF) for the model's
// files.
bool HasColumnLine(const InstrumentProfile& profile, std::string_view text) {
    for (const std::string_view line :
         {profile.transferColumns, profile.logColumns, profile.alternateColumns}) {
        if (!line.empty() &&
            (line.ends_with("\r\n") ? line.substr(0, line.size() - 2) : line) == text) {
            return true;
        }
    }
    return false;
}

struct StatusCause {
    int status;
    const char* cause;
};

// One plain sentence for each reader status, where no more precise cause is known.
constexpr std::array<StatusCause, 7> kStatusCauses{{
    {kReaderLineError, "The line is none that this program writes into a data file."},
    {kReaderNoHeader, "No header line names the instrument before this line."},
    {kReaderRawData, "This is a raw copy (.org); export its data file (.dat) instead."},
    {kReaderUnknownInstrument, "The header names no instrument that this program knows."},
    {kReaderWrongLoggingType, "This instrument does not write files of this logging type."},
    {kReaderWrongColumns, "The column line belongs to another instrument."},
    {kReaderMisplacedMarker, "A block marker is out of place."},
}};

}  // namespace

// The bytes past kBufferSize are never read into: they let a line that ends
// the buffered text be read kReadableAfterLine bytes past its end.
DataFileReader::DataFileReader()
    : buffer_(kBufferSize + kReadableAfterLine), recordTabs_(kKeptTabs + kTabScanSpare) {}

DataFileReader::~DataFileReader() {
    Close();
}

int DataFileReader::Open(const std::string& path) {
    Close();
    prescanOk_ = false;
    openErrorNumber_ = 0;
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
    FileDescriptor file;
    openErrorNumber_ = OpenFile(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0, file);
    if (openErrorNumber_ != 0) {
        return 0;
    }
    const int fd = file.Get();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        openErrorNumber_ = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return 0;
    }
    // The shared lock keeps the export's writer (and any other exclusive
    // opener) off the file while it is read.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        openErrorNumber_ = EBUSY;
        return 0;
    }
    file_ = std::move(file);
    device_ = info.st_dev;
    inode_ = info.st_ino;
    fileSize_ = static_cast<std::uint64_t>(info.st_size);
    // Both passes read front to back: let the kernel read far ahead.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    bufferOffset_ = 0;
    bufferLength_ = 0;
    bufferPosition_ = 0;
    nextNul_ = kNulUnknown;
    Reset();
    return 1;
}

void DataFileReader::Close() {
    file_.Reset();
}

bool DataFileReader::Rewind() {
    if (!file_.Valid() || ::lseek(file_.Get(), 0, SEEK_SET) != 0) {
        return false;
    }
    bufferOffset_ = 0;
    bufferLength_ = 0;
    bufferPosition_ = 0;
    nextNul_ = kNulUnknown;
    return true;
}

bool DataFileReader::Restart() {
    Reset();
    return Rewind();
}

void DataFileReader::Reset() {
    classifier_.Refresh();
    columnsOf_ = kNoInstrument;
    status_ = kReaderNoHeader;
    cause_.clear();
    lastKind_ = FileLineKind::None;
    lastLineKind_ = FileLineKind::None;
    instrument_ = kNotSet;
    lineStart_ = 0;
    lineNumber_ = 0;
    blockState_ = kBlockNone;
    recordCount_ = 0;
    diagnosticsCount_ = 0;
    zavRecordCount_ = 0;
    atEnd_ = false;
    loggingType_ = FileLineKind::None;
    readErrorNumber_ = 0;
}

void DataFileReader::SpillLine(size_t end) {
    nextNul_ = kNulUnknown;
    const size_t room =
        kMaxLineLength + 1 > longLine_.size() ? kMaxLineLength + 1 - longLine_.size() : 0;
    longLine_.append(buffer_.data(), std::min(end, room));
    longLineBytes_ += end;
    std::memmove(buffer_.data(), buffer_.data() + end, bufferLength_ - end);
    bufferOffset_ += end;
    bufferLength_ -= end;
}

// Brings more of the file into the buffer, keeping the line being read.
// False at the end of the file or on a read error (readErrorNumber_ set).
bool DataFileReader::Refill(size_t& scan) {
    nextNul_ = kNulUnknown;
    if (bufferPosition_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + bufferPosition_,
                     bufferLength_ - bufferPosition_);
        bufferOffset_ += bufferPosition_;
        bufferLength_ -= bufferPosition_;
        scan -= bufferPosition_;
        bufferPosition_ = 0;
    }
    if (bufferLength_ == kBufferSize) {
        SpillLine(scan);
        scan = 0;
    }
    for (;;) {
        size_t got = 0;
        const int error =
            ReadSome(file_.Get(), buffer_.data() + bufferLength_, kBufferSize - bufferLength_, got);
        if (error == EAGAIN) {
            continue;
        }
        if (error != 0) {
            readErrorNumber_ = error;
            return false;
        }
        bufferLength_ += got;
        return got > 0;
    }
}

// Text files hold no NUL, so the next NUL of the buffer is looked for once
// and kept, not searched for in every line.
std::string_view DataFileReader::CutAtNul(std::string_view text) {
    const char* const buffer = buffer_.data();
    const bool inBuffer = text.data() >= buffer && text.data() <= buffer + bufferLength_;
    if (!inBuffer) {
        const void* nul = std::memchr(text.data(), '\0', text.size());
        return nul == nullptr
                   ? text
                   : text.substr(0,
                                 static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
    }
    const size_t from = static_cast<size_t>(text.data() - buffer);
    if (nextNul_ == kNulUnknown || nextNul_ < from) {
        const void* nul = std::memchr(buffer + from, '\0', bufferLength_ - from);
        nextNul_ = nul == nullptr ? bufferLength_
                                  : static_cast<size_t>(static_cast<const char*>(nul) - buffer);
    }
    return nextNul_ < from + text.size() ? text.substr(0, nextNul_ - from) : text;
}

std::string_view DataFileReader::ReadLine() {
    recordTabsKept_ = false;
    lineInBuffer_ = false;
    lineTooLong_ = false;
    lineHeldNul_ = false;
    readErrorNumber_ = 0;
    longLine_.clear();
    longLineBytes_ = 0;
    if (!file_.Valid()) {
        return std::string_view();
    }
    const std::uint64_t start = bufferOffset_ + bufferPosition_;
    size_t scan = bufferPosition_;
    size_t contentEnd = 0;
    size_t next = 0;
    bool endedWithLf = false;
    for (;;) {
        const void* found = std::memchr(buffer_.data() + scan, '\n', bufferLength_ - scan);
        if (found != nullptr) {
            contentEnd = static_cast<size_t>(static_cast<const char*>(found) - buffer_.data());
            next = contentEnd + 1;
            endedWithLf = true;
            break;
        }
        scan = bufferLength_;
        if (!Refill(scan)) {
            if (readErrorNumber_ != 0) {
                return std::string_view();
            }
            atEnd_ = true;
            contentEnd = bufferLength_;
            next = bufferLength_;
            break;
        }
    }
    // Files written here end lines with CR LF; files that went through other
    // tools may end them with LF alone. A CR elsewhere belongs to the line.
    size_t crBeforeLf = 0;
    if (endedWithLf && contentEnd > bufferPosition_ && buffer_[contentEnd - 1] == '\r') {
        --contentEnd;
    } else if (endedWithLf && contentEnd == bufferPosition_ && longLineBytes_ > 0 &&
               longLine_.size() == longLineBytes_ && longLine_.back() == '\r') {
        // The CR was the last byte of a long line's part gathered apart.
        longLine_.pop_back();
        crBeforeLf = 1;
    }
    const size_t inBuffer = contentEnd - bufferPosition_;
    const std::uint64_t consumed = longLineBytes_ + (next - bufferPosition_);
    if (endedWithLf) {
        // Bytes still in the buffer lie before the end; only a line that
        // ends the buffered text needs the file's length.
        atEnd_ = false;
        if (next == bufferLength_) {
            struct stat info {};
            atEnd_ = ::fstat(file_.Get(), &info) == 0 &&
                     bufferOffset_ + next == static_cast<std::uint64_t>(info.st_size);
        }
    }
    std::string_view text(buffer_.data() + bufferPosition_, inBuffer);
    lineInBuffer_ = longLineBytes_ == 0;
    if (longLineBytes_ > 0) {
        const size_t room = kMaxLineLength + 1 - std::min(longLine_.size(), kMaxLineLength + 1);
        longLine_.append(text.substr(0, room));
        text = longLine_;
    }
    lineTooLong_ = longLineBytes_ - crBeforeLf + inBuffer > kMaxLineLength;
    if (text.size() > kMaxLineLength) {
        text = text.substr(0, kMaxLineLength);
    }
    bufferPosition_ = next;
    if (consumed == 0) {
        return std::string_view();
    }
    ++lineNumber_;
    lineStart_ = start;
    const std::string_view cut = CutAtNul(text);
    lineHeldNul_ = cut.size() != text.size();
    return cut;
}

FileLineKind DataFileReader::StopWithStatus(int status, std::string cause) {
    status_ = status;
    cause_ = std::move(cause);
    lastKind_ = classifier_.Kind();
    return FileLineKind::PassStopped;
}

FileLineKind DataFileReader::AcceptHeader(FileLineKind kind) {
    const std::string_view name = classifier_.Value();
    const InstrumentProfile* found = nullptr;
    for (const InstrumentType model : RegisteredModels()) {
        if (name == ProfileOf(model)->name) {
            found = ProfileOf(model);
            break;
        }
    }
    if (found == nullptr) {
        instrument_ = kUnknownInstrument;
        return StopWithStatus(kReaderUnknownInstrument);
    }
    if ((!found->log && kind == FileLineKind::LoggedHeader) ||
        (!found->transfer && kind == FileLineKind::TransferHeader)) {
        return StopWithStatus(kReaderWrongLoggingType);
    }
    instrument_ = found->id;
    loggingType_ = kind;
    status_ = kReaderOk;
    lastKind_ = kind;
    return kind;
}

// A model's files carry diagnostics blocks, and blocks fenced by its marker,
// where its profile says so; blocks do not nest.
FileLineKind DataFileReader::AcceptMarker(FileLineKind kind) {
    const InstrumentProfile* profile = ProfileOf(instrument_);
    const bool diagnostics =
        kind == FileLineKind::DiagnosticsStart || kind == FileLineKind::DiagnosticsEnd;
    const bool start = kind == FileLineKind::DiagnosticsStart || kind == FileLineKind::FencedStart;
    const int block = diagnostics ? kBlockDiagnostics : kBlockFenced;
    const bool carried = profile != nullptr &&
                         (diagnostics ? profile->diagnosticsBlocks
                                      : !profile->fenceMarker.empty() &&
                                            profile->fenceMarker == classifier_.Matched().text);
    if (!carried || blockState_ != (start ? kBlockNone : block)) {
        return StopWithStatus(kReaderMisplacedMarker);
    }
    blockState_ = start ? block : kBlockNone;
    return kind;
}

bool DataFileReader::CountsFields() {
    if (knownChecked_ != instrument_) {
        // Looked up when the instrument changes, not per line.
        knownChecked_ = instrument_;
        known_ = IsKnownInstrument(instrument_);
    }
    return blockState_ != kBlockDiagnostics && known_;
}

FileLineKind DataFileReader::AcceptRecord(size_t tabs, bool tabsKept) {
    // A line torn by a full disk or a crash is refused here, in the checking
    // pass, so that a file that checks is a file that exports whole.
    recordTabsKept_ = false;
    if (CountsFields()) {
        if (needInstrument_ != instrument_ || needBlock_ != blockState_) {
            need_ = NeededFieldCount(instrument_, blockState_);
            needInstrument_ = instrument_;
            needBlock_ = blockState_;
        }
        const FieldCountNeed& need = need_;
        // The tabs' places are kept for the export's formatter, which then
        // need not look for them again.
        recordTabCount_ = tabs;
        recordTabsKept_ = tabsKept && tabs <= kKeptTabs;
        const size_t count = 1 + tabs;
        if (count < need.minFields || count > need.maxFields) {
            const std::string needed =
                need.minFields == need.maxFields
                    ? std::to_string(need.minFields)
                    : std::to_string(need.minFields) + " or " + std::to_string(need.maxFields);
            return StopWithStatus(
                kReaderLineError,
                FormatText("The line has %zu fields; a %s record has %s.", count,
                           InstrumentName(need.layoutOf).c_str(), needed.c_str()));
        }
    }
    if (blockState_ == kBlockDiagnostics) {
        ++diagnosticsCount_;
    } else if (blockState_ == kBlockFenced) {
        ++zavRecordCount_;
    } else {
        ++recordCount_;
    }
    return FileLineKind::Record;
}

FileLineKind DataFileReader::AcceptColumnHeader(FileLineKind kind) {
    const InstrumentProfile* profile = ProfileOf(instrument_);
    columnsOf_ = kNoInstrument;
    bool accepted = false;
    if (profile != nullptr && kind == FileLineKind::DiagnosticsColumns) {
        accepted = profile->diagnosticsBlocks;
    } else if (profile != nullptr) {
        // Inside a fenced block the fenced model's lines come first.
        const InstrumentProfile* fenced =
            blockState_ == kBlockFenced ? ProfileOf(profile->fencedBlockModel) : nullptr;
        const std::string_view text = classifier_.Matched().text;
        if (fenced != nullptr && HasColumnLine(*fenced, text)) {
            columnsOf_ = fenced->id;
        } else if (HasColumnLine(*profile, text)) {
            columnsOf_ = profile->id;
        }
        accepted = columnsOf_ != kNoInstrument;
    }
    if (!accepted) {
        return StopWithStatus(kReaderWrongColumns);
    }
    return kind;
}

FileLineKind DataFileReader::NextLine() {
    const std::string_view line = ReadLine();
    line_ = line;
    if (lineTooLong_) {
        classifier_.KeepRawLine(line.substr(0, kQuotedPrefix));
        status_ = kReaderLineError;
        cause_ = "The line is longer than 1 MiB.";
        lastKind_ = FileLineKind::Malformed;
        return FileLineKind::PassStopped;
    }
    // Text files hold no NUL: the line was torn or the file damaged.
    if (lineHeldNul_) {
        classifier_.KeepRawLine(line);
        status_ = kReaderLineError;
        cause_ = line.empty() ? "The line starts with a NUL byte; the file is damaged."
                              : "The line holds a NUL byte; the file is damaged.";
        lastKind_ = FileLineKind::Malformed;
        return FileLineKind::PassStopped;
    }
    if (line.empty()) {
        if (readErrorNumber_ != 0) {
            cause_ = FormatText("The file could not be read: %s.", std::strerror(readErrorNumber_));
        } else if (!atEnd_) {
            cause_ = "An empty line comes before the end of the file.";
        }
        return atEnd_ ? FileLineKind::EmptyLastLine : FileLineKind::PassStopped;
    }
    if (line.front() != ';' && CountsFields()) {
        if (knownLines_ != nullptr) {
            if (const std::optional<size_t> tabs = knownLines_->TabsOf(lineStart_, line)) {
                classifier_.TakeRecord(line);
                lastLineKind_ = FileLineKind::Record;
                return AcceptRecord(*tabs, false);
            }
        }
        // Most lines are records: one scan finds the tabs and tells that no
        // ';' makes the line something else.
        bool semicolon = false;
        const size_t tabs = FindTabsNotingSemicolon(line, recordTabs_.data(), kKeptTabs,
                                                    ReadableAfterLine(), semicolon);
        if (!semicolon) {
            classifier_.TakeRecord(line);
            lastLineKind_ = FileLineKind::Record;
            return AcceptRecord(tabs);
        }
    }
    const FileLineKind kind = classifier_.Classify(line);
    lastLineKind_ = kind;
    switch (kind) {
        case FileLineKind::RawDataHeader:
            return StopWithStatus(kReaderRawData);
        case FileLineKind::LoggedHeader:
        case FileLineKind::TransferHeader:
            return AcceptHeader(kind);
        // The program's own log files carry instrument and comment lines;
        // they are read like the version line and not exported.
        case FileLineKind::SoftwareVersion:
        case FileLineKind::Instrument:
        case FileLineKind::Comment:
        case FileLineKind::ContinuesIn:
        case FileLineKind::ContinuedFrom:
        case FileLineKind::TransferStopped:
            return kind;
        case FileLineKind::DiagnosticsStart:
        case FileLineKind::DiagnosticsEnd:
        case FileLineKind::FencedStart:
        case FileLineKind::FencedEnd:
            return AcceptMarker(kind);
        case FileLineKind::Record:
            // Only a record whose fields are not counted comes here.
            return AcceptRecord(0);
        case FileLineKind::Malformed:
        case FileLineKind::UnknownComment:
            return StopWithStatus(kReaderLineError);
        case FileLineKind::Columns:
        case FileLineKind::DiagnosticsColumns:
            return AcceptColumnHeader(kind);
        case FileLineKind::Received:
        case FileLineKind::LoggingStoppedAfter:
        case FileLineKind::LoggingStoppedError:
        case FileLineKind::LoggingStopped:
        case FileLineKind::None:
        case FileLineKind::EmptyLastLine:
        case FileLineKind::PassStopped:
            break;
    }
    cause_ = "A trailer line comes before the end of the file.";
    return FileLineKind::PassStopped;  // trailers other than "Transfer Stopped" end the pass
}

// The progress texts hold only "%d" conversions; they are filled in here
// without printf, as the export pass reports every tenth line.
void DataFileReader::Report(ProgressTarget* progress, const char* format, int first, int second) {
    if (progress == nullptr) {
        return;
    }
    char text[96];
    char* out = text;
    char* const limit = text + sizeof text - 16;
    const int values[] = {first, second};
    size_t used = 0;
    for (const char* at = format; *at != '\0' && out < limit; ++at) {
        if (at[0] == '%' && at[1] == 'd' && used < std::size(values)) {
            out = std::to_chars(out, limit + 16, values[used++]).ptr;
            ++at;
        } else {
            *out++ = *at;
        }
    }
    progress->ShowProgress(std::string_view(text, static_cast<size_t>(out - text)),
                           bufferOffset_ + bufferPosition_, fileSize_);
}

int DataFileReader::Prescan(ProgressTarget* progress) {
    Reset();
    prescanOk_ = false;
    if (!Rewind()) {
        return 0;
    }
    for (;;) {
        const int before = lineNumber_;
        const FileLineKind kind = NextLine();
        if (lineNumber_ != before && lineNumber_ % 10 == 0) {
            Report(progress, "Processing Line %d", lineNumber_, 0);
        }
        if (kind == FileLineKind::PassStopped || atEnd_) {
            break;
        }
    }
    prescanOk_ = atEnd_;
    return prescanOk_ ? 1 : 0;
}

bool DataFileReader::EndsWhole() const {
    constexpr FileLineKind kClosingKinds[] = {FileLineKind::Received,
                                              FileLineKind::TransferStopped,
                                              FileLineKind::LoggingStoppedAfter,
                                              FileLineKind::LoggingStoppedError,
                                              FileLineKind::LoggingStopped,
                                              FileLineKind::ContinuesIn};
    return std::find(std::begin(kClosingKinds), std::end(kClosingKinds), lastLineKind_) !=
           std::end(kClosingKinds);
}

std::string DataFileReader::Summary() const {
    if (status_ != kReaderOk) {
        std::string text =
            FormatText("Errors processing file\r\nLine %d, Error = %d\r\nLine = '%s'", lineNumber_,
                       status_, QuotedLine().c_str());
        const std::string cause = StopCause();
        if (!cause.empty()) {
            text += "\r\n" + cause;
        }
        return text;
    }
    std::string text = FormatText("%s [%s]\r\n%d Records", InstrumentName(instrument_).c_str(),
                                  LoggingTypeName(loggingType_).c_str(), recordCount_);
    if (diagnosticsCount_ != 0) {
        text += FormatText("\r\n%d Diagnostics", diagnosticsCount_);
    }
    // Records inside fenced blocks exist only where the profile fences some.
    if (const InstrumentProfile* profile = ProfileOf(instrument_);
        zavRecordCount_ != 0 && profile != nullptr) {
        text += FormatText("\r\n%d %s Records", zavRecordCount_,
                           InstrumentName(profile->fencedBlockModel).c_str());
    }
    return text;
}

std::string DataFileReader::QuotedLine() const {
    const std::string_view line = classifier_.RawLine();
    if (line.size() <= kQuotedWidth) {
        return EscapeControls(line);
    }
    return EscapeControls(line.substr(0, kQuotedWidth)) + "...";
}

std::string DataFileReader::StopCause() const {
    if (!cause_.empty()) {
        return cause_;
    }
    for (const StatusCause& row : kStatusCauses) {
        if (row.status == status_) {
            return row.cause;
        }
    }
    return std::string();
}

std::string DataFileReader::InstrumentName(InstrumentType id) {
    if (const InstrumentProfile* profile = ProfileOf(id)) {
        return std::string(profile->name);
    }
    return FormatText("UNKNOWN Instrument [%d]", ToInt(id));
}

std::string DataFileReader::LoggingTypeName(FileLineKind type) {
    if (type == FileLineKind::LoggedHeader) {
        return "Logged Data";
    }
    if (type == FileLineKind::TransferHeader) {
        return "Data Dump";
    }
    return FormatText("Unknown Logging Type [%d]", ToInt(type));
}

std::optional<int> DataFileReader::FileCreationYear() const {
    if (!file_.Valid()) {
        return std::nullopt;
    }
    struct statx info {};
    if (::statx(file_.Get(), "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &info) != 0) {
        return std::nullopt;
    }
    const time_t seconds = (info.stx_mask & STATX_BTIME) != 0
                               ? static_cast<time_t>(info.stx_btime.tv_sec)
                               : static_cast<time_t>(info.stx_mtime.tv_sec);
    struct tm local {};
    if (::localtime_r(&seconds, &local) == nullptr) {
        return std::nullopt;
    }
    return local.tm_year + 1900;
}

bool DataFileReader::SourceShrank() const {
    struct stat info {};
    return ::fstat(file_.Get(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) < fileSize_;
}

bool DataFileReader::IsSource(const std::string& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

}  // namespace harvold
