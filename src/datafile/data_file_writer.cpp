/*
 * Writes text to a data file and an optional raw copy through a pending buffer per file. In
 * buffered mode a buffer is flushed once it grows past kFlushThreshold; in write-through mode
 * every write is flushed, with an fdatasync at most every kSyncInterval. Each File holds its
 * descriptor, absolute path, unwritten text and last sync time. Write, CloseFile and
 * SetWriteThrough all go through WritePending, which keeps only the unwritten bytes for the next
 * try. OpenNext prepares the following pair of files, and SwitchToNext closes the current pair and
 * moves the next ones in.
 */
#include "datafile/data_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "common/file_io.h"

namespace harvold {
namespace {

DataFileWriter::SystemHooks SystemDefaults() {
    return {[] { return std::chrono::steady_clock::now(); },
            [](int fd) { return ::fdatasync(fd); }};
}

// The path as the user will see it in continuation lines, independent of
// later changes of the working directory.
std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    return error ? path : (directory / path).string();
}

}  // namespace

DataFileWriter::DataFileWriter() : hooks_(SystemDefaults()) {}

// Starts from the system defaults, so a hook left empty still works; only the hooks that are set
// replace them.
DataFileWriter::DataFileWriter(SystemHooks hooks) : hooks_(SystemDefaults()) {
    if (hooks.now) {
        hooks_.now = std::move(hooks.now);
    }
    if (hooks.syncFile) {
        hooks_.syncFile = std::move(hooks.syncFile);
    }
}

DataFileWriter::~DataFileWriter() {
    Close();
}

// Keeps only the first failure; later errors leave failure_ alone until ClearFailure. It returns
// false so callers can write `error == 0 || Fail(...)`.
bool DataFileWriter::Fail(const std::string& path, int errorNumber) {
    if (failure_.errorNumber == 0) {
        failure_ = Failure{path, errorNumber};
    }
    return false;
}

bool DataFileWriter::Open(const std::string& dataPath, const std::string& rawPath) {
    bool ok = true;
    if (!data_.fd.Valid()) {
        // The call comes before `&& ok`, so the raw copy is still tried after the data file failed
        // to open.
        ok = OpenFile(data_, dataPath) && ok;
    }
    if (!rawPath.empty() && !raw_.fd.Valid()) {
        ok = OpenFile(raw_, rawPath) && ok;
    }
    return ok;
}

bool DataFileWriter::OpenFile(File& file, const std::string& path) {
    file.pending.clear();
    FileDescriptor fd;
    if (const int error =
            harvold::OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644, fd);
        error != 0) {
        return Fail(AbsolutePath(path), error);
    }
    file.fd = std::move(fd);
    file.path = AbsolutePath(path);
    // Starts the sync clock at open, so in write-through mode the first sync comes no sooner than
    // kSyncInterval after opening.
    file.lastSync = hooks_.now();
    return true;
}

bool DataFileWriter::WriteData(const std::string& text) {
    return Write(data_, text);
}

bool DataFileWriter::WriteRaw(const std::string& text) {
    return Write(raw_, text);
}

bool DataFileWriter::Write(File& file, const std::string& text) {
    if (!file.fd.Valid()) {
        return false;
    }
    file.pending += text;
    if (!writeThrough_) {
        // Writes only once pending exceeds kFlushThreshold: 2000 characters stay in memory, while
        // 2001 are written out.
        return file.pending.size() <= kFlushThreshold || WritePending(file);
    }
    if (!WritePending(file)) {
        return false;
    }
    const auto now = hooks_.now();
    // A write within 2 s of the last sync returns without syncing; the next write after that
    // interval syncs and restarts the clock.
    if (now - file.lastSync < kSyncInterval) {
        return true;
    }
    file.lastSync = now;
    return Sync(file);
}

bool DataFileWriter::WritePending(File& file) {
    size_t done = 0;
    const int error = WriteAll(file.fd.Get(), file.pending, &done);
    // Keep only what did not reach the file, so a retry never duplicates text.
    file.pending.erase(0, done);
    return error == 0 || Fail(file.path, error);
}

bool DataFileWriter::Sync(File& file) {
    if (hooks_.syncFile(file.fd.Get()) == 0) {
        return true;
    }
    // Devices and pipes cannot be synced; that is no loss of data.
    return errno == EINVAL || errno == EROFS || Fail(file.path, errno);
}

bool DataFileWriter::CloseFile(File& file) {
    // Sync and close are attempted even when writing failed, and ok keeps the first false.
    bool ok = WritePending(file);
    ok = Sync(file) && ok;
    if (const int error = file.fd.Close(); error != 0) {
        ok = Fail(file.path, error);
    }
    file.path.clear();
    file.pending.clear();
    return ok;
}

bool DataFileWriter::CloseCurrent() {
    bool ok = true;
    for (File* file : {&data_, &raw_}) {
        if (file->fd.Valid()) {
            ok = CloseFile(*file) && ok;
        }
    }
    return ok;
}

bool DataFileWriter::Close() {
    DropNext();
    return CloseCurrent();
}

void DataFileWriter::DropNext() {
    // Nothing names them yet, and nothing was written to them.
    for (File* file : {&nextData_, &nextRaw_}) {
        if (file->fd.Valid()) {
            file->fd.Reset();
            ::unlink(file->path.c_str());
        }
        *file = File{};
    }
}

bool DataFileWriter::OpenNext(const std::string& dataPath, const std::string& rawPath) {
    if (!OpenFile(nextData_, dataPath)) {
        return false;
    }
    if (!rawPath.empty() && !OpenFile(nextRaw_, rawPath)) {
        DropNext();
        return false;
    }
    return true;
}

bool DataFileWriter::SwitchToNext() {
    const bool closed = CloseCurrent();
    // std::exchange leaves the next slots empty, so a later DropNext finds nothing to unlink.
    data_ = std::exchange(nextData_, File{});
    raw_ = std::exchange(nextRaw_, File{});
    return closed;
}

bool DataFileWriter::IsOpen(int which) const {
    // A value other than the two constants counts as not open, rather than falling through to raw_
    // in Select.
    return (which == kDataFile || which == kRawFile) && Select(which).fd.Valid();
}

std::string DataFileWriter::Path(int which) const {
    return IsOpen(which) ? Select(which).path : std::string();
}

void DataFileWriter::SetWriteThrough(bool on) {
    writeThrough_ = on;
    if (!on) {
        return;
    }
    // A failure stays pending and is reported by the next write.
    for (File* file : {&data_, &raw_}) {
        if (file->fd.Valid()) {
            WritePending(*file);
        }
    }
}

}  // namespace harvold
