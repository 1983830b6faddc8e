#pragma once

#include <array>
#include <string>
#include <string_view>

#include "instrument/connection_result.h"
#include "instrument/instrument_catalogue.h"
#include "instrument/line_kind.h"
#include "instrument/reception_rules.h"

// The pure part of record reception: the character check, the framing of
// each receiver (from the model's profile), and the classification of log
// lines. The receivers that use
// them (and keep the connection's state) are part of Connection.

namespace harvold {

// Success when every byte of the buffer belongs to the receiver's set for the
// direction; otherwise the reason, decided by the first byte outside it.
ConnectionResult CheckCharacters(InstrumentType instrument, ConnectionMode mode,
                                 std::string_view buffer);

// The framing of the instrument's transfer receiver; null when it has none.
const TransferFraming* FindTransferFraming(InstrumentType instrument);

// Drops the text in front of the first record start, unless that text ends
// with a CR right before it (the line then reaches the conversion and fails
// there, as it should).
void Resynchronise(char recordStart, NoRecordStart noRecordStart, std::string& buffer);

// The buffer holds a dump's end marker: a 'Z' followed by CR, or a 'Z' with no
// CR after it.
bool HoldsEndMarker(std::string_view buffer);

// The framing of the instrument's log receiver; null when it has none.
const LogFraming* FindLogFraming(InstrumentType instrument);

struct ClassifiedLine {
    LineKind kind = LineKind::Ignored;
    // Display text of a status or banner line.
    std::string text;
    // The line to convert and copy raw: the received line, or for a LUN-3
    // record the line without its leading LFs.
    std::string line;
};

// Classifies one log line (the text before its terminator).
ClassifiedLine ClassifyLogLine(const LogFraming& framing, std::string_view line);

// Parses a status line (" X,field,...") of the instrument's log, banners
// included; Unrecognised for anything that is not one.
ClassifiedLine ParseStatusLine(InstrumentType instrument, std::string_view line);

// The record counter of a log's status line.
std::string CounterText(int recordCount, bool recordingBlocks, int blockIndex, int recordsPerBlock);

}  // namespace harvold
