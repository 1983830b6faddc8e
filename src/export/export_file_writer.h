#pragma once

#include <string>
#include <string_view>

#include "export/export_formatter.h"

// Writes the .tab file. Output is buffered; nothing is written before the
// target is opened and locked, so a file that another reader holds is never
// truncated.

namespace harvold {

inline constexpr int kWriterFailed = 0;
inline constexpr int kWriterOk = 1;
inline constexpr int kWriterNotOpen = 7;
inline constexpr int kWriterCannotOpen = 13;
inline constexpr int kWriterLineRefused = 1007;

class ExportFileWriter {
  public:
    ExportFileWriter() = default;
    ExportFileWriter(const ExportFileWriter&) = delete;
    ExportFileWriter& operator=(const ExportFileWriter&) = delete;
    ~ExportFileWriter();

    // Creates or empties the file. Fails (status 13) when it cannot be opened
    // or another open of it holds a lock, as the export's own source does.
    bool Open(const std::string& path);
    // Formats the line last split and writes it with CR LF; a line the
    // formatter does not format is written as an empty line. Refuses a line
    // whose field count did not fit (status 1007).
    bool WriteLine(int kind, ExportRecordFormatter& formatter, const ExportOptions& options);
    bool WriteBlankLine();
    // Writes what is pending and closes; false when that write failed.
    bool Close();

    bool IsOpen() const { return fd_ >= 0; }
    int Status() const { return status_; }
    // errno of the failed open or write, 0 when none.
    int ErrorNumber() const { return errorNumber_; }
    // The kind of the line refused with status 1007.
    int RefusedKind() const { return refusedKind_; }

  private:
    bool Append(std::string_view text);
    bool Flush();

    int fd_ = -1;
    int status_ = kWriterNotOpen;
    int errorNumber_ = 0;
    int refusedKind_ = 0;
    std::string pending_;
};

}  // namespace harvold
