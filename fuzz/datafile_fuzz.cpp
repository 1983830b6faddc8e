// Feeds arbitrary bytes to the data-file reader in both line ends: its
// checking pass, then a walk over every line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "datafile/data_file_reader.h"
#include "file_fuzz_support.h"

namespace {

using namespace harvold;

void ReadAsData(const std::string& path, size_t size) {
    DataFileReader reader;
    if (reader.Open(path) != 1) {
        std::abort();
    }
    reader.Prescan(nullptr);
    static_cast<void>(reader.Summary());
    static_cast<void>(reader.StopCause());
    if (!reader.Restart()) {
        std::abort();
    }
    // Every line takes at least its line end, so the walk cannot take more
    // calls than the file has bytes.
    for (size_t read = 0; !reader.AtEnd(); ++read) {
        if (read > size + 1) {
            __builtin_trap();
        }
        if (reader.NextLine() == FileLineKind::PassStopped) {
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile source("datafile-fuzz-source");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& form : {fuzz::WithCrLf(text), fuzz::WithLf(text)}) {
        source.Fill(form);
        ReadAsData(source.Path(), form.size());
    }
    return 0;
}
