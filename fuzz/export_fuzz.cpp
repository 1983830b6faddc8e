// Feeds arbitrary bytes to the data-file reader (both passes) and to the
// record formatter. The reader's lines are checked against the byte-at-a-time
// line rules.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "datafile/data_file_reader.h"
#include "datafile/reference_line_reader.h"
#include "export/export_formatter.h"
#include "export/export_pass.h"
#include "file_fuzz_support.h"

namespace {

using namespace harvold;

void CheckLines(const std::string& path, std::string_view file) {
    DataFileReader reader;
    if (reader.Open(path) != 1) {
        std::abort();
    }
    size_t pos = 0;
    for (;;) {
        const size_t before = pos;
        bool atEnd = false;
        const std::string expected = harvold::reference::ReferenceLine(file, pos, atEnd);
        const std::string_view line = reader.ReadLine();
        if (line != expected || reader.AtEnd() != atEnd) {
            __builtin_trap();
        }
        if (pos == before || atEnd) {
            return;
        }
    }
}

void FormatOneLine(std::string_view line, uint8_t selector) {
    ExportRecordFormatter formatter;
    formatter.SetYearSeed(2006);
    ExportOptions options;
    options.dateTimeFlags = selector & 0x0F;
    options.seedYear = (selector >> 4) % 3;
    options.modifyFormat = (selector >> 6) & 1;
    options.fieldSepChar = (selector & 0x80) != 0 ? ',' : '\t';
    options.decimalChar = (selector & 0x10) != 0 ? ',' : '.';
    options.dropFlags = selector & kDropFieldsGH;
    constexpr FileLineKind kinds[] = {FileLineKind::Record, FileLineKind::Columns,
                                      FileLineKind::DiagnosticsColumns};
    std::string out;
    std::string atTabs;
    // The line where it stands with readable bytes after it, as the export
    // takes a record from its reader's buffer, split at tabs found apart.
    const std::string held =
        std::string(line) + std::string(ExportRecordFormatter::kFieldPadding, '#');
    std::vector<std::uint32_t> tabs;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            tabs.push_back(static_cast<std::uint32_t>(i));
        }
    }
    ExportRecordFormatter inPlace;
    inPlace.SetYearSeed(2006);
    ExportRecordFormatter columns;
    columns.SetYearSeed(2006);
    // The six models and an unknown id on either side.
    for (int number = -1; number <= kInstrumentCount; ++number) {
        const int block = (selector & 0x20) != 0 ? kBlockFenced : kBlockNone;
        formatter.Split(line, static_cast<InstrumentType>(number), block);
        inPlace.SplitAt(std::string_view(held.data(), line.size()), tabs,
                        ExportRecordFormatter::kFieldPadding, static_cast<InstrumentType>(number),
                        block);
        // The line as a column line of the model whose layout the block takes.
        const auto model = static_cast<InstrumentType>(number);
        columns.SplitColumns(line, model, block, NeededFieldCount(model, block).layoutOf);
        out.clear();
        columns.Format(FileLineKind::Columns, options, out);
        if (out.find_first_of("\r\n") != std::string::npos &&
            line.find_first_of("\r\n") == std::string_view::npos) {
            __builtin_trap();
        }
        for (const FileLineKind kind : kinds) {
            out.clear();
            atTabs.clear();
            const bool formatted = formatter.Format(kind, options, out);
            if (inPlace.Format(kind, options, atTabs) != formatted || atTabs != out) {
                __builtin_trap();
            }
            if (out.find_first_of("\r\n") != std::string::npos &&
                line.find_first_of("\r\n") == std::string_view::npos) {
                __builtin_trap();
            }
        }
    }
}

// The export replaces its output through a file beside it, so the output
// lives in a directory of its own.
std::string OutputPath() {
    char pattern[] = "/tmp/harvold-export-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    return std::string(pattern) + "/out.tab";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile source("export-fuzz-source");
    static const std::string output = OutputPath();
    if (size == 0) {
        return 0;
    }
    const uint8_t selector = data[0];
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    source.Fill(file);
    CheckLines(source.Path(), file);

    DataFileReader reader;
    if (reader.Open(source.Path()) != 1) {
        std::abort();
    }
    reader.Prescan(nullptr);
    static_cast<void>(reader.Summary());
    ExportOptions options;
    options.dateTimeFlags = selector & 0x0F;
    options.seedYear = (selector >> 4) % 3;
    options.modifyFormat = (selector >> 6) & 1;
    options.fieldSepChar = (selector & 0x80) != 0 ? ',' : '\t';
    const FakeClock clock(LocalDateTime{2006, 12, 31, 23, 59, 0, 0});
    ExportPass(reader).Run(output, nullptr, options, clock);

    const size_t lineEnd = file.find('\n');
    FormatOneLine(file.substr(0, std::min<size_t>(lineEnd, 4096)), selector);
    return 0;
}
