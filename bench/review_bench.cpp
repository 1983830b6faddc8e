// The review of a WID-7 log as one whole process, for bench/review_bench.sh
// to time from outside:
//
//   review_bench write FILE RECORDS [PROBE_RUN]
//       writes a capture-all WID-7 log of RECORDS records, one a minute, a
//       Diagnostics block every thousand records and a comment every five
//       thousand; with PROBE_RUN the probe type changes every PROBE_RUN records.
//   review_bench open FILE [WIDTH HEIGHT]
//       opens FILE for review and draws its first picture (1200 x 600), as
//       the window does, on a surface that only counts the calls.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/clock.h"
#include "review/review_view.h"

namespace {

using namespace harvold;

class CountingCanvas final : public GraphCanvas {
  public:
    Size MeasureLine(const std::string& text) override {
        return {7 * static_cast<int>(text.size()), 14};
    }
    Size MeasureBlock(const std::string& text) override {
        return {7 * static_cast<int>(text.size()), 14};
    }
    void Fill(const Rect&, Colour) override { ++calls; }
    void Frame(const Rect&, Colour) override { ++calls; }
    void Line(Point, Point, Colour, int) override { ++calls; }
    void Hatch(const Rect&) override { ++calls; }
    void Text(const Rect&, const std::string&, HorizontalAlign, VerticalAlign, Colour) override {
        ++calls;
    }
    void TextBlock(const Rect&, const std::string&) override { ++calls; }
    void Scroll(const Rect&, Point) override { ++calls; }
    long calls = 0;
};

int Write(const std::string& path, long records, long probeRun) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "review_bench: cannot create '%s': %s\n", path.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::fputs(
        ";Logged WID-7 Data\r\n;SoftwareVersion=1.05\r\n;Plot\tRecNo\tDay\tMonth\tHour\tMin"
        "\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput C\tInput D\tInput E\tInput F"
        "\tInput G\tInput H\tATMP\tProbe Type\r\n",
        out);
    for (long n = 0; n < records; ++n) {
        const long minutes = n;
        const long probe = probeRun > 0 ? 1 + n / probeRun % 2 * 2 : 1;
        std::fprintf(
            out,
            "01\t%04ld\t%02ld\t%02ld\t%02ld\t%02ld\t%05ld\t08.5\t+21.5\t%04ld\t045.6\t078.9"
            "\t1011\t1213\t1415\t16\t17\t1013\t%02ld\r\n",
            n % 10000, 1 + minutes / 1440 % 28, 1 + minutes / (1440 * 28) % 12, minutes / 60 % 24,
            minutes % 60, 380 + n % 97, n % 2000, probe);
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
    std::fprintf(out, ";Logging Stopped after %ld record(s)\r\n", records);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "review_bench: cannot write '%s': %s\n", path.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

int Open(const std::string& path, int width, int height) {
    const SystemClock clock;
    ReviewSeries series;
    const ReviewOpenResult result = series.Open(path, clock);
    if (!result.ok) {
        std::fprintf(stderr, "review_bench: %s\n", result.message.c_str());
        return 1;
    }
    ReviewView view(series, {});
    view.Resize(width, height);
    CountingCanvas canvas;
    view.Paint(canvas);
    std::printf("%zu records, %zu probe changes, %ld drawing calls\n", series.RecordCount(),
                series.ProbeChanges().size(), canvas.calls);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && (argc == 4 || argc == 5)) {
        return Write(argv[2], std::atol(argv[3]), argc == 5 ? std::atol(argv[4]) : 0);
    }
    if (mode == "open" && (argc == 3 || argc == 5)) {
        return Open(argv[2], argc == 5 ? std::atoi(argv[3]) : 1200,
                    argc == 5 ? std::atoi(argv[4]) : 600);
    }
    std::fprintf(stderr,
                 "usage: review_bench write FILE RECORDS [PROBE_RUN]\n"
                 "       review_bench open FILE [WIDTH HEIGHT]\n");
    return 2;
}
