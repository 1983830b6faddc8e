#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "instrument/connection_result.h"
#include "instrument/instrument_catalogue.h"
#include "instrument/instrument_traits.h"
#include "instrument/record_layout.h"

// The instruments' fixed-width record lines and what the program makes of
// them: the checks on a received record, its tab-separated record line, its
// raw-copy form, the LUN-3 record line and the display texts of "D" and "E"
// status lines. All of it is pure text work: the DYK-2 block markers come back
// with the record for the caller to write.

namespace harvold {

// A DYK-2 transfer carries WID-7 records between its porometer records; they
// are fenced in the data file by these lines, the start line being followed by
// the WID-7 column line.
inline constexpr std::string_view kWid7DataStartLine = ";WID7Data=Start\r\n";
inline constexpr std::string_view kWid7DataEndLine = ";WID7Data=End\r\n";
inline constexpr std::string_view kWid7ColumnLine =
    ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput "
    "C\tInput D\tInput E\tInput F\tInput G\tInput H\tATMP\tProbe Type\r\n";

// `previousProbe` before the first WID-7 or DYK-2 record of a connection.
inline constexpr int kNoProbe = -1;
// The probe type of a DYK-2 porometer record.
inline constexpr int kPorometerProbe = kDyk2PorometerProbe;

// The decimal places that the probe rules put into the fields of a record
// lie inside those fields (and the layout has the fields of a probe record).
bool ProbeDecimalsFit(std::span<const Field> fields);

// What a conversion needs from the connection, and the probe type it carries
// from one record to the next. The reception engine keeps one per connection.
struct RecordContext {
    ConnectionMode mode = ConnectionMode::Transfer;
    // '.' or ',' as chosen in the settings.
    char decimalChar = '.';
    // Probe type of the previous WID-7 or DYK-2 record; updated by ConvertRecord.
    // Reset it to kNoProbe when an instrument is applied and when a log starts.
    int previousProbe = kNoProbe;
    // Date and time put in front of LUN-3 records; LUN-3 lines cannot be
    // converted without it.
    const Clock* clock = nullptr;
};

struct ConvertedRecord {
    // The record line (tab-separated fields, no line end), "Z" for the end
    // marker of a dump, or the line as received when `result` is not Success
    // or the line is passed through unchecked.
    std::string text;
    // Success, or the reason the line could not be converted.
    ConnectionResult result = ConnectionResult::Success;
    // The dump is complete; write nothing for this line.
    bool endMarker = false;
    // WID-7 in Log only: this record's probe type differs from the previous
    // one, so the display must be configured for `probe`.
    bool probeChanged = false;
    // DYK-2 in Log: a record that is not a porometer record. `result` is
    // PorometerMissing; post WrongInstrument(PorometerMissing) to end.
    bool wrongInstrument = false;
    // Probe type read from a WID-7 or DYK-2 record; kNoProbe otherwise.
    int probe = kNoProbe;
    // Block marker lines (CR LF each) that belong in the data file before this
    // record: a DYK-2 transfer fences its WID-7 records. Empty for the rest.
    std::string markers;
};

// Checks and converts one received record line: the text before its CR, start
// character included. The model and direction select the layout; any bytes are
// accepted, and a line that fails a check comes back unchanged with the reason.
// An unknown instrument, a LUN-3 transfer or a LUN-3 line without a clock gives
// NoHandler.
ConvertedRecord ConvertRecord(InstrumentType instrument, std::string_view line,
                              RecordContext& context);

// The length of a received record line before its CR, start character
// included, as the model's record layout for the direction has it; 0 when the
// model has no fixed-width layout in that direction (the LUN-3).
size_t RecordLineLength(InstrumentType instrument, ConnectionMode mode);

// The form of a received line kept in the raw copy: the first CR removed, and
// for the KOLVA-3 and VOQ also the first LF. The start character stays.
std::string StripRaw(InstrumentType instrument, std::string_view line);

// The LUN-3 record line: the computer's day, month, hour, minute and second,
// then the record's values, all tab-separated. The values arrive either
// space-separated after an 'M' (with '?' and '#' fillers) or comma-separated.
std::string PrepareLun3(std::string_view line, const Clock& clock);

// Status-line text of a "D" (diagnostics) line: the line without its leading
// LF and CR characters and its first three characters (" D,"), commas turned
// into tabs.
std::string DiagnosticsDisplayText(std::string_view line);

// Status-line text of an "E" line, given the line's second field: the error
// text of the code for the instrument, or the field itself when it is not a
// code in 0..1000 (and always for the LUN-3, which sends texts).
std::string ErrorDisplayText(InstrumentType instrument, std::string_view field);

}  // namespace harvold
