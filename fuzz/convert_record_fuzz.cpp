// Arbitrary bytes through every record conversion. The first byte picks the
// instrument (including ids outside the catalogue), the second the direction,
// decimal character and starting probe; the rest is split at CR into lines
// converted one after the other with one context, as reception does.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "instrument/record_formats.h"

namespace {

// Aborting turns a broken invariant into a crash that the fuzzer records with its input.
void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The byte modulo 8, minus 1, gives ids from -1 to 6. For example, byte 0 gives -1 and byte 7
    // gives 6, so ids outside the catalogue are reached too.
    const auto instrument = static_cast<harvold::InstrumentType>(static_cast<int>(data[0] % 8) - 1);
    const uint8_t options = data[1];
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

    static const harvold::FakeClock clock({2026, 12, 5, 14, 30, 7});
    harvold::RecordContext context;
    context.mode = (options & 1) ? harvold::ConnectionMode::Log : harvold::ConnectionMode::Transfer;
    context.decimalChar = (options & 2) ? ',' : '.';
    context.previousProbe = (options & 4) ? harvold::kPorometerProbe : harvold::kNoProbe;
    // With bit 4 clear, the conversion runs with no clock at all.
    context.clock = (options & 16) ? &clock : nullptr;

    size_t start = 0;
    // The `<=` lets an empty input, or one ending in CR, still convert a final empty line. For
    // example, "a\r" yields "a" and then "".
    while (start <= input.size()) {
        const size_t cr = input.find('\r', start);
        const size_t end = cr == std::string_view::npos ? input.size() : cr;
        const std::string_view line = input.substr(start, end - start);

        const harvold::ConvertedRecord record = harvold::ConvertRecord(instrument, line, context);
        // Any result other than Success must hand the line back unchanged. The context is shared
        // across lines, so previousProbe must stay between kNoProbe and 99 after each one.
        Require(record.result == harvold::ConnectionResult::Success || record.text == line);
        Require(!record.endMarker || record.text == "Z");
        Require(!record.wrongInstrument ||
                record.result == harvold::ConnectionResult::PorometerMissing);
        Require(record.markers.empty() || (instrument == harvold::kDyk2 &&
                                           context.mode == harvold::ConnectionMode::Transfer));
        Require(context.previousProbe >= harvold::kNoProbe && context.previousProbe <= 99);

        Require(harvold::StripRaw(instrument, line).size() <= line.size());
        // Whatever the line, the output must start with the FakeClock's day, month, hour, minute
        // and second, tab-separated: 05, 12, 14, 30, 07.
        Require(harvold::PrepareLun3(line, clock).rfind("05\t12\t14\t30\t07\t", 0) == 0);
        Require(harvold::DiagnosticsDisplayText(line).size() <= line.size());
        // Only required not to crash; the text is discarded.
        static_cast<void>(harvold::ErrorDisplayText(instrument, line));

        if (cr == std::string_view::npos) {
            break;
        }
        // Lines are split at CR alone, so an LF after it becomes the first byte of the next line.
        start = cr + 1;
    }
    return 0;
}
