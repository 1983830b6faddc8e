#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "datafile/data_file_reader.h"

namespace harvold::cli {

// A one-line progress bar on stderr for the reader's passes; silent when
// stderr is not a terminal.
class ExportProgressBar final : public ProgressTarget {
  public:
    ExportProgressBar(std::string label, const char* pass)
        : label_(std::move(label)), pass_(pass), active_(::isatty(STDERR_FILENO) == 1) {}
    ~ExportProgressBar() override { Clear(); }
    ExportProgressBar(const ExportProgressBar&) = delete;
    ExportProgressBar& operator=(const ExportProgressBar&) = delete;

    void ShowProgress(std::string_view, std::uint64_t position, std::uint64_t size) override {
        if (!active_ || size == 0) {
            return;
        }
        const int percent = static_cast<int>(std::min<std::uint64_t>(100, position * 100 / size));
        if (percent == shownPercent_) {
            return;
        }
        shownPercent_ = percent;
        constexpr int kWidth = 30;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r%s %s [%.*s%*s] %3d%%", pass_, label_.c_str(), filled,
                     "##############################", kWidth - filled, "", percent);
        std::fflush(stderr);
        drawn_ = true;
    }

    // Removes the bar so that the next output starts on a clean line.
    void Clear() {
        if (drawn_) {
            std::fprintf(stderr, "\r\033[K");
            std::fflush(stderr);
            drawn_ = false;
        }
        shownPercent_ = -1;
    }

  private:
    std::string label_;
    const char* pass_;
    bool active_;
    bool drawn_ = false;
    int shownPercent_ = -1;
};

// The reader's texts use CR LF; a terminal wants LF.
inline std::string WithNewlines(std::string text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace harvold::cli
