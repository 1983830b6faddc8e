#pragma once

#include <atomic>
#include <string>

#include "common/clock.h"
#include "datafile/data_file_reader.h"
#include "export/export_formatter.h"

// The export pass: reads a data file through its reader, which checks every
// line, and writes the .tab (or .csv) file.

namespace harvold {

class ExportFileWriter;

class ExportPass {
  public:
    explicit ExportPass(DataFileReader& reader) : reader_(reader) {}
    ExportPass(const ExportPass&) = delete;
    ExportPass& operator=(const ExportPass&) = delete;

    // Checks and exports the file in one reading, from its first line.
    // 1 when every line went out and the output took its name. Closes the
    // source. A file the check refuses, an error, or `stop` set leave no
    // output, and an earlier one as it was. An error on the last line lets
    // the records before it out (the reader's Status() then tells); a file
    // refused before any record is never exported.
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
    // The check refused the file: no output was written.
    bool Refused() const { return refused_; }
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
    bool refused_ = false;
    std::string optionsRefusal_;
};

}  // namespace harvold
