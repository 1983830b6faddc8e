#pragma once

#include <atomic>
#include <string>

#include "common/clock.h"
#include "datafile/data_file_reader.h"
#include "export/export_formatter.h"

// The export pass: reads a checked data file through its reader and writes
// the .tab (or .csv) file.

namespace harvold {

class ExportFileWriter;

class ExportPass {
  public:
    explicit ExportPass(DataFileReader& reader) : reader_(reader) {}
    ExportPass(const ExportPass&) = delete;
    ExportPass& operator=(const ExportPass&) = delete;

    // 1 when every line went out and the output took its name. Only after a
    // successful Prescan of the reader. Closes the source. On any failure, or
    // when `stop` becomes true, no output is left and an earlier one stays as
    // it was.
    int Run(const std::string& outputPath, ProgressTarget* progress, const ExportOptions& options,
            const Clock& clock, const std::atomic<bool>* stop = nullptr);

    // Counts of the last pass, and the writer's status and errno.
    int Exported() const { return exported_; }
    int ExportTotal() const { return exportTotal_; }
    int WriterStatus() const { return writerStatus_; }
    int WriterErrorNumber() const { return writerErrorNumber_; }
    // Why the last pass failed, for the user: what failed, the output's path
    // and the reason, with CR LF between lines.
    std::string Failure(const std::string& outputPath) const;
    // The last pass ended because `stop` was set.
    bool Stopped() const { return stopped_; }
    // The source became shorter than it was when opened, during the last pass.
    bool SourceShrank() const { return sourceShrank_; }
    const ExportRecordFormatter& Formatter() const { return formatter_; }

  private:
    void End(ExportFileWriter& writer, bool keep);

    DataFileReader& reader_;
    ExportRecordFormatter formatter_;
    int exported_ = 0;
    int exportTotal_ = 0;
    int writerStatus_ = 0;
    int writerErrorNumber_ = 0;
    bool stopped_ = false;
    bool sourceShrank_ = false;
};

}  // namespace harvold
