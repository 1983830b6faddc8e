/*
 * Shared helpers for the export tests: they locate data files under the configured test data
 * directory, build CR LF text, capture progress texts, and hold one tab-separated column header
 * and one record line for reuse.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "datafile/data_file_reader.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

namespace harvold::test {

// HARVOLD_TEST_DATA_DIR must be defined when building, or this does not compile; names resolve
// under its export subdirectory.
inline std::string DataFile(const std::string& name) {
    return std::string(HARVOLD_TEST_DATA_DIR) + "/export/" + name;
}

// Joins lines with CR LF after each.
inline std::string Lines(std::initializer_list<std::string> lines) {
    // Lines({"a", "b"}) gives "a\r\nb\r\n", and an empty list gives an empty string.
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// Records every progress text.
class ProgressRecorder final : public ProgressTarget {
  public:
    // The two numeric arguments are ignored; only the text is kept, in call order.
    void ShowProgress(std::string_view text, std::uint64_t, std::uint64_t) override {
        texts.emplace_back(text);
    }
    std::vector<std::string> texts;
};

// The classifier test expects this whole header to be WID-7 columns, and the same header with one
// more tab field to be an unknown comment.
inline const std::string kWid7Columns =
    ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput "
    "C\tInput D\tInput E\tInput F\tInput G\tInput H\tATMP\tProbe Type";
inline const std::string kWid7Record =
    "1\t5\t24\t12\t14\t30\t0412\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000\t0.000\t0.500\t0."
    "600\t1013\t3";

}  // namespace harvold::test
