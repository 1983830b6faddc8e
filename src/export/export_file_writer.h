#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "common/file_io.h"
#include "export/export_formatter.h"

// Writes the .tab file. The text goes to a hidden file beside the target,
// which replaces the target only when Close succeeds: a failed or abandoned
// export leaves no partial file and an earlier .tab as it was. A target that
// another open holds locked (the export's own source) is refused.
//
// The text is gathered in a few fixed blocks that a thread of the writer's
// own writes out, so the disk takes one block while the next is formatted;
// a write that failed is reported by the next call that hands a block over,
// or by Close.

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
    static constexpr size_t kBlocks = 3;

    bool Append(std::string_view text);
    // Hands the block being filled to the writing thread and takes the next
    // free one; false when a write failed.
    bool Flush();
    // Ends the writing thread once it wrote what it was given (or, with
    // `drop`, as soon as it can); false when a write failed.
    bool StopWriting(bool drop);
    // The writing thread: writes the blocks in the order they were handed over.
    void WriteBlocks();
    // Writes `text` to the file now (on the writing thread); errno or 0.
    int Put(std::string_view text);
    bool Fail(int errorNumber);

    FileDescriptor file_;
    // Devices and pipes are written directly; only a file is replaced.
    bool replaces_ = false;
    std::string target_;
    std::string tempPath_;
    int status_ = kWriterNotOpen;
    int errorNumber_ = 0;
    std::optional<FileLineKind> refusedKind_;
    // The blocks, used in turn; the one being filled is at block_, with
    // used_ bytes in it.
    std::array<std::unique_ptr<char[]>, kBlocks> blocks_;
    char* block_ = nullptr;
    size_t used_ = 0;
    std::string scratch_;  // a line formatted apart from the blocks

    // Shared with the writing thread, under mutex_: `queued_` blocks from
    // `head_` on wait to be written, sizes_ bytes each.
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t head_ = 0;
    size_t queued_ = 0;
    std::array<size_t, kBlocks> sizes_{};
    bool ending_ = false;
    bool dropping_ = false;
    int writeError_ = 0;
    std::thread thread_;

    // The writing thread's own: bytes written to the file, and how many of
    // them the disk was asked to take so far.
    std::uint64_t offset_ = 0;
    std::uint64_t syncedTo_ = 0;
    static constexpr std::uint64_t kSyncStep = 8 * 1024 * 1024;
};

}  // namespace harvold
