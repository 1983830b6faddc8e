#pragma once

#include <string>
#include <vector>

namespace harvold::test {

// A KOLVA-3 record as the live chart takes it: counters and date, then CO2
// (slot 0), H2O (slot 2), PN (slot 11) and Ci (slot 12) as written; every
// other value 0.
inline std::string Kolva3Line(int recordNo, const std::string& co2, const std::string& h2o = "0",
                              const std::string& pn = "0", const std::string& ci = "0") {
    std::vector<std::string> fields(20, "0");
    fields[0] = "1";
    fields[1] = std::to_string(recordNo);
    fields[2] = "12";
    fields[3] = "6";
    fields[4] = "10";
    fields[5] = "30";
    fields[6] = co2;
    fields[9] = h2o;
    fields[18] = pn;
    fields[19] = ci;
    std::string line;
    for (const std::string& field : fields) {
        line += (line.empty() ? "" : "\t") + field;
    }
    return line;
}

}  // namespace harvold::test
