#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_io.h"
#include "export/export_formatter.h"

// Writes the .tab file. The text goes to a hidden file beside the target,
// which replaces the target only when Close succeeds: a failed or abandoned
// export leaves no partial file and an earlier .tab as it was. A target that
// another open holds locked (the export's own source) is refused.

namespace harvold {

inline constexpr int kWriterFailed = 0;
inline constexpr int kWriterOk = 1;
inline constexpr int kWriterNotOpen = 7;
inline constexpr int kWriterCannotOpen = 13;
inline constexpr int kWriterLineRefused = kFormatterBadFieldCount;

class ExportFileWriter {
  public:
    ExportFileWriter() = default;
    ExportFileWriter(const ExportFileWriter&) = delete;
    ExportFileWriter& operator=(const ExportFileWriter&) = delete;
    ~ExportFileWriter();

    // Starts the file. Fails (status 13) when it cannot be created or
    // another open of the target holds a lock, as the export's own source does.
    bool Open(const std::string& path);
    // Formats the line last split and writes it with CR LF; a line the
    // formatter does not format is written as an empty line. Refuses a line
    // whose field count did not fit (status 1007).
    bool WriteLine(FileLineKind kind, ExportRecordFormatter& formatter,
                   const ExportOptions& options);
    bool WriteBlankLine();
    // Writes what is pending and puts the file in place of the target; false
    // (and the target untouched) when any of that failed.
    bool Close();
    // Drops what was written; the target stays as it was.
    void Abandon();

    bool IsOpen() const { return file_.Valid(); }
    int Status() const { return status_; }
    // errno of the failed open or write, 0 when none.
    int ErrorNumber() const { return errorNumber_; }
    // The kind of the line refused with status 1007.
    std::optional<FileLineKind> RefusedKind() const { return refusedKind_; }

  private:
    bool Append(std::string_view text);
    bool Flush();
    // Writes `text` to the file now.
    bool Put(std::string_view text);
    bool Fail(int errorNumber);

    FileDescriptor file_;
    // Devices and pipes are written directly; only a file is replaced.
    bool replaces_ = false;
    std::string target_;
    std::string tempPath_;
    int status_ = kWriterNotOpen;
    int errorNumber_ = 0;
    std::optional<FileLineKind> refusedKind_;
    // What is not written yet: used_ bytes of buffer_.
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    std::string scratch_;  // a line formatted apart from the buffer
    // Bytes written to the file, and how many of them the disk was asked
    // to take so far.
    std::uint64_t offset_ = 0;
    std::uint64_t syncedTo_ = 0;
    static constexpr std::uint64_t kSyncStep = 8 * 1024 * 1024;
};

}  // namespace harvold
