#pragma once

#include <string>

#include "common/clock.h"
#include "instrument/instrument_catalogue.h"

// The raw copy's header, and the names of the files a capture-all log
// continues into once a file holds enough records.

namespace harvold {

inline constexpr const char* kRawCopyHeaderFormat = ";%s Raw Data\r\n";
inline constexpr const char* kContinuationStampFormat = "@%02d%02d%04d_%02d%02d%02d";
inline constexpr size_t kContinuationStampLength = 16;
// A continuation name (chosen name plus stamp) may not be longer than this.
inline constexpr size_t kMaxContinuationNameLength = 260;

inline constexpr const char* kDataExtension = ".dat";
inline constexpr const char* kRawExtension = ".org";

inline constexpr const char* kInvalidCaptureName = "Invalid Capture filename";
inline constexpr const char* kCaptureNameTooLong = "Length of filename to long";
inline constexpr const char* kInvalidRawCaptureName = "Invalid Capture filename (org)";
inline constexpr const char* kRawCaptureNameTooLong = "Length of filename to long (org)";

// ";<name> Raw Data\r\n", or the unknown-header line of the data file for a
// model without a layout for the direction.
std::string RawCopyHeader(InstrumentType instrument, ConnectionMode mode);

// "@ddmmyyyy_hhmmss" from the clock's local time.
std::string ContinuationStamp(const Clock& clock);

enum class StampedNameStatus { Ok, InvalidName, TooLong };

struct StampedName {
    StampedNameStatus status = StampedNameStatus::InvalidName;
    std::string name;  // set when status is Ok
};

// chosenName with stamp inserted before its extension. The name must end with
// extension (exact case) and be longer than it, and the result may not exceed
// kMaxContinuationNameLength.
StampedName MakeStampedName(const std::string& chosenName, const std::string& extension,
                            const std::string& stamp);

struct ContinuationNames {
    bool ok = false;
    // The text to show the user before the connection ends; empty when the
    // failure has no message of its own (a file of the new name exists).
    std::string message;
    std::string dataPath;
    std::string rawPath;  // empty when there is no raw copy
};

// The next pair of file names from the names chosen at the start of the
// connection (chosenRaw empty: no raw copy), stamped with the clock's time.
// Fails when a name is unusable or a file of a new name exists already, so
// that nothing is ever overwritten.
ContinuationNames NextContinuationNames(const std::string& chosenData, const std::string& chosenRaw,
                                        const Clock& clock);

}  // namespace harvold
