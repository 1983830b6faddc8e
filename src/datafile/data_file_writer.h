#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "common/file_io.h"

namespace harvold {

// Writes the data file (.dat) and its optional raw copy (.org).
//
// Buffered mode (the default): text collects in memory and reaches the file
// once more than kFlushThreshold characters are pending, and at Close.
// Write-through mode (for Transfers and Logs, whose records are shown as
// received): every write reaches the operating system before it returns, so
// a killed program loses nothing it showed, and the file is synced to the disk
// at least every kSyncInterval while data keeps coming, and at Close, so a
// power cut loses at most a few seconds of records.
//
// Files are created (truncated) with mode 0644 less the umask. Every failure,
// a full disk included, is reported by the return value, and LastFailure
// keeps the file and the errno; text that could not be written stays pending
// and is tried again before the next text.
class DataFileWriter final {
  public:
    static constexpr size_t kFlushThreshold = 2000;
    static constexpr std::chrono::seconds kSyncInterval{2};

    // Values of Path's argument.
    static constexpr int kRawFile = 0;
    static constexpr int kDataFile = 1;

    // What the writer needs from the system beyond open/write/close, replaceable
    // so that tests can control time and observe or fail the syncs.
    struct SystemHooks {
        std::function<std::chrono::steady_clock::time_point()> now;
        std::function<int(int fd)> syncFile;  // fdatasync semantics: 0 or -1 with errno
    };

    DataFileWriter();
    explicit DataFileWriter(SystemHooks hooks);
    ~DataFileWriter();
    DataFileWriter(const DataFileWriter&) = delete;
    DataFileWriter& operator=(const DataFileWriter&) = delete;

    // Creates and opens dataPath unless a data file is open already, and
    // rawPath likewise when it is not empty. True only if every open
    // attempted succeeded; a file that did open stays open.
    bool Open(const std::string& dataPath, const std::string& rawPath);

    // False when the file is not open or a write failed.
    bool WriteData(const std::string& text);
    bool WriteRaw(const std::string& text);

    // Writes what is pending, syncs and closes both files. False when any of
    // that failed for an open file; what was written before stays intact.
    // Files of OpenNext not yet switched to are removed.
    bool Close();

    // Creates the files that follow the open ones, so that a line naming the
    // next file is written only once that file exists. False when either
    // could not be created; nothing then changes.
    bool OpenNext(const std::string& dataPath, const std::string& rawPath);
    // Closes the open files and goes on in those of OpenNext. False when the
    // close failed (the next files are in use all the same).
    bool SwitchToNext();

    // The file and errno of the first failure since the last ClearFailure;
    // errorNumber 0 when there was none.
    struct Failure {
        std::string path;
        int errorNumber = 0;
    };
    const Failure& LastFailure() const { return failure_; }
    void ClearFailure() { failure_ = Failure{}; }

    // The absolute path of the open data file (kDataFile) or raw copy
    // (kRawFile); empty when that file is not open.
    std::string Path(int which) const;

    bool IsOpen(int which) const;

    void SetWriteThrough(bool on);
    bool WriteThrough() const { return writeThrough_; }

  private:
    struct File {
        FileDescriptor fd;
        std::string path;
        std::string pending;
        std::chrono::steady_clock::time_point lastSync{};
    };

    bool OpenFile(File& file, const std::string& path);
    bool CloseCurrent();
    void DropNext();
    bool Fail(const std::string& path, int errorNumber);
    bool Write(File& file, const std::string& text);
    bool WritePending(File& file);
    bool Sync(File& file);
    bool CloseFile(File& file);
    File& Select(int which) { return which == kDataFile ? data_ : raw_; }
    const File& Select(int which) const { return which == kDataFile ? data_ : raw_; }

    SystemHooks hooks_;
    bool writeThrough_ = false;
    File data_;
    File raw_;
    File nextData_;
    File nextRaw_;
    Failure failure_;
};

}  // namespace harvold
