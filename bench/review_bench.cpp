// Opening a finished WID-7 log for review and drawing it the first time,
// against reading the same bytes with read(), for a file of one continuation
// (18,000 records) and a long one (1,000,000 records). The big file is also
// reviewed in a child process whose peak resident size is reported.
//
//   review_bench [RECORDS...]      (default: 18000 1000000)

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/text_format.h"
#include "review/review_view.h"

namespace {

using namespace harvold;
using Clock = std::chrono::steady_clock;

class NullCanvas final : public GraphCanvas {
  public:
    Size MeasureLine(const std::string& text) override {
        return {7 * static_cast<int>(text.size()), 14};
    }
    Size MeasureBlock(const std::string& text) override {
        return {7 * static_cast<int>(text.size()), 14};
    }
    void Fill(const Rect&, Colour) override {}
    void Frame(const Rect&, Colour) override {}
    void Line(Point, Point, Colour, int) override { ++lines; }
    void Hatch(const Rect&) override {}
    void Text(const Rect&, const std::string&, HorizontalAlign, VerticalAlign, Colour) override {}
    void TextBlock(const Rect&, const std::string&) override {}
    void Scroll(const Rect&, Point) override {}
    long lines = 0;
};

// A capture-all WID-7 log: one record a minute, a Diagnostics block every
// thousand records and a comment every five thousand.
bool WriteLog(const std::string& path, long records) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "review_bench: cannot create '%s': %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::fputs(
        ";Logged WID-7 Data\r\n;SoftwareVersion=1.05\r\n;Plot\tRecNo\tDay\tMonth\tHour\tMin"
        "\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput C\tInput D\tInput E\tInput F"
        "\tInput G\tInput H\tATMP\tProbe Type\r\n",
        out);
    for (long n = 0; n < records; ++n) {
        const long minutes = n;
        std::fprintf(
            out,
            "01\t%04ld\t%02ld\t%02ld\t%02ld\t%02ld\t%05ld\t08.5\t+21.5\t%04ld\t045.6\t078.9"
            "\t1011\t1213\t1415\t16\t17\t1013\t01\r\n",
            n % 10000, 1 + minutes / 1440 % 28, 1 + minutes / (1440 * 28) % 12, minutes / 60 % 24,
            minutes % 60, 380 + n % 97, n % 2000);
        if (n % 1000 == 999) {
            std::fputs(
                ";Diagnostics=Start\r\n;CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB"
                "\tmvC\tmvD\tmvE\tATMP\r\n0512\t0634\t0255\t0400\t21.5\t0.01\t0.02\t0.03"
                "\t0.04\t0.05\t1003\r\n;Diagnostics=End\r\n",
                out);
        }
        if (n % 5000 == 4999) {
            std::fputs(";Comment=01/01/2026 00:00:00\tcheck\r\n", out);
        }
    }
    std::fputs(";Logging Stopped after 0 record(s)\r\n", out);
    const bool ok = std::fclose(out) == 0;
    if (!ok) {
        std::fprintf(stderr, "review_bench: cannot write '%s': %s\n", path.c_str(),
                     std::strerror(errno));
    }
    return ok;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// read() of the whole file into one buffer.
double ReadWhole(const std::string& path) {
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1.0;
    }
    const auto size = static_cast<size_t>(std::filesystem::file_size(path));
    std::vector<char> buffer(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer.data() + got, size - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return got == size ? Seconds(start) : -1.0;
}

struct ReviewTiming {
    double open = 0;
    double firstPaint = 0;
    double zoomDay = 0;
    long lines = 0;
    bool ok = false;
};

ReviewTiming Review(const std::string& path) {
    ReviewTiming timing;
    const SystemClock clock;
    const auto start = Clock::now();
    ReviewSeries series;
    const ReviewOpenResult result = series.Open(path, clock);
    if (!result.ok) {
        std::fprintf(stderr, "review_bench: %s\n", result.message.c_str());
        return timing;
    }
    timing.open = Seconds(start);
    ReviewView view(series, {});
    view.Resize(1200, 600);
    NullCanvas canvas;
    view.Paint(canvas);
    timing.firstPaint = Seconds(start);
    timing.lines = canvas.lines;
    const auto zoom = Clock::now();
    view.SetRange(series.MinTime() + 86400 * 10, series.MinTime() + 86400 * 11);
    view.Paint(canvas);
    timing.zoomDay = Seconds(zoom);
    timing.ok = view.ShowsRecords();
    return timing;
}

// Peak resident size of a child process that only reviews the file.
long ReviewPeakKilobytes(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(Review(path).ok ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::atol(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {18'000, 1'000'000};
    }
    char pattern[] = "/tmp/harvold-review-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "review_bench: cannot create a directory in /tmp: %s\n",
                     std::strerror(errno));
        return 1;
    }
    const std::string dir = pattern;
    int failures = 0;
    for (long records : sizes) {
        const std::string path = dir + FormatText("/wid7_%ld.dat", records);
        if (!WriteLog(path, records)) {
            ++failures;
            continue;
        }
        // Best of three, each after the file is in the page cache.
        double read = 1e9;
        ReviewTiming best;
        best.firstPaint = 1e9;
        for (int run = 0; run < 3; ++run) {
            read = std::min(read, ReadWhole(path));
            const ReviewTiming timing = Review(path);
            if (timing.firstPaint < best.firstPaint) {
                best = timing;
            }
        }
        const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
        std::printf(
            "%ld records, %.1f MB: read() %.4f s; open %.4f s, open + first paint %.4f s "
            "(%.1f x read), %ld strokes; zoom to one day %.4f s%s\n",
            records, megabytes, read, best.open, best.firstPaint, best.firstPaint / read,
            best.lines, best.zoomDay, best.ok ? "" : " (overview)");
        if (records >= 1'000'000) {
            std::printf("%ld records: peak RSS of a review %ld kB (file %.1f MB)\n", records,
                        ReviewPeakKilobytes(path), megabytes);
        }
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
