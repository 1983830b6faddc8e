#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/text_escape.h"
#include "common/text_format.h"

#include "datafile/data_file_reader.h"
#include "export/export_file_writer.h"

namespace harvold {

void DataFileReader::EndExport(ExportFileWriter& writer, bool keep) {
    // A failed close shows in the writer's status, taken below.
    if (keep) {
        writer.Close();
    } else {
        writer.Abandon();
    }
    writerStatus_ = writer.Status();
    writerErrorNumber_ = writer.ErrorNumber();
    splitLines_ = false;
    Close();
}

bool DataFileReader::SourceShrank() const {
    struct stat info {};
    return ::fstat(file_.Get(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) < fileSize_;
}

int DataFileReader::Export(const std::string& outputPath, ProgressTarget* progress,
                           const ExportOptions& options, const Clock& clock,
                           const std::atomic<bool>* stop) {
    exported_ = 0;
    writerStatus_ = kWriterNotOpen;
    writerErrorNumber_ = 0;
    exportStopped_ = false;
    sourceShrank_ = false;
    if (!prescanOk_ || !file_.Valid() || !Rewind()) {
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
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            exportStopped_ = true;
            EndExport(writer, false);
            return 0;
        }
        const int blockBefore = blockState_;
        const FileLineKind kind = NextLine();
        if (blockState_ != blockBefore && !writer.WriteBlankLine()) {
            result = 0;
        }
        const bool diagnosticsColumns =
            kind == FileLineKind::DiagnosticsColumns && blockState_ == kBlockDiagnostics;
        if (kind == FileLineKind::Record || diagnosticsColumns ||
            (IsColumnHeaderKind(kind) && kind != FileLineKind::DiagnosticsColumns)) {
            if (result == 1 && !writer.WriteLine(kind, formatter_, options)) {
                result = 0;
            }
            if (kind == FileLineKind::Record) {
                ++exported_;
            }
        }
        if (kind == FileLineKind::PassStopped && !atEnd_) {
            sourceShrank_ = SourceShrank();
            EndExport(writer, false);
            return 0;
        }
        if (result == 0 || atEnd_) {
            // A source cut short while it was read ends early, perhaps inside
            // a line: what was read is not the file that was checked.
            sourceShrank_ = SourceShrank();
            if (sourceShrank_) {
                result = 0;
            }
            EndExport(writer, result == 1);
            if (result == 1 && writerStatus_ != kWriterOk) {
                result = 0;
            }
            if (result == 1) {
                Report(progress, "Exported %d of %d", exported_, total);
            }
            return result;
        }
        if (lineNumber_ % 10 == 0) {
            Report(progress, "Exporting Line %d of %d", exported_, total);
        }
    }
}

std::string DataFileReader::ExportFailure(const std::string& outputPath) const {
    const std::string shown = EscapeControls(outputPath);
    const char* const notWritten =
        "\r\n'%s' was not written; an earlier file of that name is unchanged.";
    if (exportStopped_) {
        return std::string("Export stopped.") + FormatText(notWritten, shown.c_str());
    }
    if (sourceShrank_) {
        return std::string(
                   "The file became shorter while it was exported (is it still being "
                   "written?).") +
               FormatText(notWritten, shown.c_str());
    }
    switch (writerStatus_) {
        case kWriterLineRefused:
            return FormatText("Line %d has %zu fields, which do not fit the %s layout.",
                              lineNumber_, formatter_.FieldCount(),
                              InstrumentName(instrument_).c_str()) +
                   FormatText(notWritten, shown.c_str());
        case kWriterCannotOpen:
        case kWriterFailed:
            return FormatText("Unable to write to\r\n'%s'\r\n%s", shown.c_str(),
                              writerErrorNumber_ == EBUSY
                                  ? "The file is in use (it is the file being exported, or "
                                    "another program holds it)."
                                  : std::strerror(writerErrorNumber_));
        default:
            break;
    }
    const std::string cause = StopCause();
    return FormatText("The export stopped at line %d.", lineNumber_) +
           (cause.empty() ? std::string() : "\r\n" + cause) + FormatText(notWritten, shown.c_str());
}

}  // namespace harvold
