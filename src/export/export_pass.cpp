#include "export/export_pass.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/text_escape.h"
#include "common/text_format.h"
#include "export/export_file_writer.h"

namespace harvold {

void ExportPass::End(ExportFileWriter& writer, bool keep) {
    // A failed close shows in the writer's status, taken below.
    if (keep) {
        writer.Close();
    } else {
        writer.Abandon();
    }
    writerStatus_ = writer.Status();
    writerErrorNumber_ = writer.ErrorNumber();
    reader_.Close();
}

int ExportPass::Run(const std::string& outputPath, ProgressTarget* progress,
                    const ExportOptions& options, const Clock& clock,
                    const std::atomic<bool>* stop) {
    exported_ = 0;
    exportTotal_ = 0;
    writerStatus_ = kWriterNotOpen;
    writerErrorNumber_ = 0;
    stopped_ = false;
    sourceShrank_ = false;
    refused_ = false;
    optionsRefusal_ = OptionsRefusal(options);
    if (!optionsRefusal_.empty()) {
        reader_.Close();
        return 0;
    }
    if (!reader_.Restart()) {
        return 0;
    }

    ExportFileWriter writer;
    // The lock already keeps the writer off the source; the identity test
    // also covers file systems where locks are per process.
    if (reader_.IsSource(outputPath)) {
        writerStatus_ = kWriterCannotOpen;
        writerErrorNumber_ = EBUSY;
        reader_.Close();
        return 0;
    }
    if (!writer.Open(outputPath)) {
        writerStatus_ = writer.Status();
        writerErrorNumber_ = writer.ErrorNumber();
        reader_.Close();
        return 0;
    }

    // The file is checked as it is exported: the output goes to a hidden
    // file that takes the output's name only when the whole file checked.
    int result = 1;
    formatter_.SetYearSeed(clock.Now().year);
    if (options.seedYear == kSeedYearFile) {
        if (const std::optional<int> year = reader_.FileCreationYear()) {
            formatter_.SetYearSeed(*year);
        }
    }
    // The instrument last found known, looked up again only when it changes.
    std::optional<InstrumentType> knownInstrument;
    for (;;) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            stopped_ = true;
            End(writer, false);
            return 0;
        }
        const int blockBefore = reader_.BlockState();
        const FileLineKind kind = reader_.NextLine();
        if (kind == FileLineKind::PassStopped && !reader_.AtEnd()) {
            // A source cut short is named as such, rather than the torn line
            // it then ends in.
            sourceShrank_ = reader_.SourceShrank();
            refused_ = !sourceShrank_;
            End(writer, false);
            return 0;
        }
        if (kind == FileLineKind::Record && reader_.Instrument() != knownInstrument) {
            if (!IsKnownInstrument(reader_.Instrument())) {
                // No header named the instrument: nothing says how to read the line.
                refused_ = true;
                End(writer, false);
                return 0;
            }
            knownInstrument = reader_.Instrument();
        }
        const int block = reader_.BlockState();
        if (block != blockBefore && !writer.WriteBlankLine()) {
            result = 0;
        }
        const bool diagnosticsColumns =
            kind == FileLineKind::DiagnosticsColumns && block == kBlockDiagnostics;
        if (kind == FileLineKind::Record || diagnosticsColumns ||
            (IsColumnHeaderKind(kind) && kind != FileLineKind::DiagnosticsColumns)) {
            // A column line is formatted without its leading ';'.
            const bool record = kind == FileLineKind::Record;
            const std::string_view line = record ? reader_.Line() : reader_.Line().substr(1);
            if (record ? block == kBlockDiagnostics : kind == FileLineKind::DiagnosticsColumns) {
                formatter_.KeepAsIs(line);
            } else if (const auto tabs = reader_.RecordTabs(); record && tabs) {
                // The reader found the tabs as it counted the fields.
                formatter_.SplitAt(line, *tabs, reader_.ReadableAfterLine(), reader_.Instrument(),
                                   block);
            } else if (record) {
                formatter_.Split(line, reader_.Instrument(), block);
            } else {
                formatter_.SplitColumns(line, reader_.Instrument(), block, reader_.ColumnsOf());
            }
            if (result == 1 && !writer.WriteLine(kind, formatter_, options)) {
                result = 0;
            }
            if (record) {
                ++exported_;
            }
        }
        if (result == 0 || reader_.AtEnd()) {
            break;
        }
        if (reader_.LineNumber() % 10 == 0) {
            reader_.Report(progress, "Exporting Line %d", reader_.LineNumber(), 0);
        }
    }
    // Every data line the check counted was exported, so a whole export ends
    // "Exported N of N".
    exportTotal_ = reader_.RecordCount() + reader_.DiagnosticsCount() + reader_.ZavRecordCount();
    // An error on the last line still lets the records before it out; a file
    // with no record before its error is refused like any other.
    if (result == 1 && reader_.Status() != kReaderOk && exported_ == 0) {
        refused_ = true;
        End(writer, false);
        return 0;
    }
    // A source cut short while it was read ends early, perhaps inside a
    // line: what was read is not the whole file.
    sourceShrank_ = reader_.SourceShrank();
    if (sourceShrank_) {
        result = 0;
    }
    End(writer, result == 1);
    if (result == 1 && writerStatus_ != kWriterOk) {
        result = 0;
    }
    if (result == 1) {
        reader_.Report(progress, "Exported %d of %d", exported_, exportTotal_);
    }
    return result;
}

std::string ExportPass::Failure(const std::string& outputPath) const {
    const std::string shown = EscapeControls(outputPath);
    const char* const notWritten =
        "\r\n'%s' was not written; an earlier file of that name is unchanged.";
    if (!optionsRefusal_.empty()) {
        return optionsRefusal_ + FormatText(notWritten, shown.c_str());
    }
    if (stopped_) {
        return std::string("Export stopped.") + FormatText(notWritten, shown.c_str());
    }
    if (refused_) {
        // The check's own account: the line, its number and the reason.
        const std::string why =
            reader_.Status() != kReaderOk
                ? reader_.Summary()
                : FormatText("The export stopped at line %d.", reader_.LineNumber()) +
                      (reader_.StopCause().empty() ? std::string() : "\r\n" + reader_.StopCause());
        return why + FormatText(notWritten, shown.c_str());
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
                              reader_.LineNumber(), formatter_.FieldCount(),
                              DataFileReader::InstrumentName(reader_.Instrument()).c_str()) +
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
    const std::string cause = reader_.StopCause();
    return FormatText("The export stopped at line %d.", reader_.LineNumber()) +
           (cause.empty() ? std::string() : "\r\n" + cause) + FormatText(notWritten, shown.c_str());
}

}  // namespace harvold
