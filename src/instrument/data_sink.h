#pragma once

#include <string>

namespace harvold {

// Where converted records, markers and raw text go. DataFileWriter is the real
// one; tests substitute a recorder to see exactly what was written.
class DataSink {
  public:
    virtual ~DataSink() = default;
    // Appends to the data file (.dat). False when the file is not open or the write failed.
    virtual bool WriteData(const std::string& text) = 0;
    // Appends to the raw copy (.org). False when it is not open or the write failed.
    virtual bool WriteRaw(const std::string& text) = 0;
};

}  // namespace harvold
