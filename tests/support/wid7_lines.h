#pragma once

#include <cstddef>
#include <string>

#include "common/text_format.h"

namespace harvold::test {

// The first lines of a WID-7 log file, up to its records.
inline constexpr const char* kWid7LogHeader =
    ";Logged WID-7 Data\r\n;SoftwareVersion=1.05\r\n"
    ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B"
    "\tInput C\tInput D\tInput E\tInput F\tInput G\tInput H\tATMP\tProbe Type\r\n";

// A WID-7 record line of a data file, CR LF included: the record number
// n % 10000, the time `minute` minutes after 1 January 00:00 (months of 28
// days), the CO2 Ref value `co2` (five digits) and the probe type.
inline std::string Wid7RecordLine(std::size_t n, std::size_t minute, std::size_t co2, int probe) {
    return FormatText(
        "01\t%04zu\t%02zu\t%02zu\t%02zu\t%02zu\t%05zu\t08.5\t+21.5\t0123\t045.6\t078.9"
        "\t1011\t1213\t1415\t16\t17\t1013\t%02d\r\n",
        n % 10000, 1 + minute / 1440 % 28, 1 + minute / (1440 * 28) % 12, minute / 60 % 24,
        minute % 60, co2 % 100000, probe);
}

}  // namespace harvold::test
