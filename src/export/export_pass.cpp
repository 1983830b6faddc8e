#include <cerrno>

#include "export/data_file_reader.h"
#include "export/export_file_writer.h"

namespace harvold {

int DataFileReader::Export(const std::string& outputPath, ProgressTarget* progress,
                           const ExportOptions& options, const Clock& clock) {
    exported_ = 0;
    writerStatus_ = kWriterNotOpen;
    writerErrorNumber_ = 0;
    if (!prescanOk_ || fd_ < 0 || !Rewind()) {
        return 0;
    }
    // Every data line the checking pass counted is exported, so a whole
    // export ends "Exported N of N".
    const int total = recordCount_ + diagnosticsCount_ + zavRecordCount_;
    exportTotal_ = total;
    Reset();

    ExportFileWriter writer;
    // The lock already keeps the writer off the source; the identity test
    // also covers file systems where locks are per process.
    if (IsSource(outputPath)) {
        writerStatus_ = kWriterCannotOpen;
        writerErrorNumber_ = EBUSY;
        Close();
        return 0;
    }
    if (!writer.Open(outputPath)) {
        writerStatus_ = writer.Status();
        writerErrorNumber_ = writer.ErrorNumber();
        Close();
        return 0;
    }

    int result = 1;
    splitLines_ = true;
    formatter_.SetYearSeed(clock.Now().year);
    if (options.seedYear == kSeedYearFile) {
        if (const std::optional<int> year = FileCreationYear()) {
            formatter_.SetYearSeed(*year);
        }
    }
    for (;;) {
        const int blockBefore = blockState_;
        const int kind = NextLine();
        if (blockState_ != blockBefore && !writer.WriteBlankLine()) {
            result = 0;
        }
        if (kind == kKindRecord || (IsColumnHeaderKind(kind) && kind != kKindDiagnosticsColumns)) {
            if (result == 1 && !writer.WriteLine(kind, formatter_, options)) {
                result = 0;
            }
            if (kind == kKindRecord) {
                ++exported_;
            }
        }
        if (kind == kPassStopped && !atEnd_) {
            writer.Close();
            writerStatus_ = writer.Status();
            writerErrorNumber_ = writer.ErrorNumber();
            splitLines_ = false;
            Close();
            return 0;
        }
        if (result == 0 || atEnd_) {
            if (!writer.Close()) {
                result = 0;
            }
            writerStatus_ = writer.Status();
            writerErrorNumber_ = writer.ErrorNumber();
            Report(progress, "Exported %d of %d", exported_, total);
            splitLines_ = false;
            Close();
            return result;
        }
        if (lineNumber_ % 10 == 0) {
            Report(progress, "Exporting Line %d of %d", exported_, total);
        }
    }
}

}  // namespace harvold
