#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "export/data_file_reader.h"

namespace harvold::test {

// A directory of its own for each test, removed afterwards.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "harvold-export-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string DataFile(const std::string& name) {
    return std::string(HARVOLD_TEST_DATA_DIR) + "/export/" + name;
}

// Joins lines with CR LF after each.
inline std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// Records every progress text.
class ProgressRecorder final : public ProgressTarget {
  public:
    void ShowProgress(std::string_view text, std::uint64_t, std::uint64_t) override {
        texts.emplace_back(text);
    }
    std::vector<std::string> texts;
};

inline const std::string kWid7Columns =
    ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput "
    "C\tInput D\tInput E\tInput F\tInput G\tInput H\tATMP\tProbe Type";
inline const std::string kWid7Record =
    "1\t5\t24\t12\t14\t30\t0412\t0998\t21.5\t0.123\t1.250\t0.000\t0.000\t0.000\t0.000\t0.500\t0."
    "600\t1013\t3";

}  // namespace harvold::test
