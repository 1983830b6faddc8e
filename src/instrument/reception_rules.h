#pragma once

#include <cstddef>
#include <string_view>

#include "instrument/instrument_catalogue.h"
#include "instrument/line_kind.h"

// How a model's receivers frame and accept what arrives: the bytes they take,
// the transfer and log framing rows, and the banner the model announces itself
// with. Plain data, part of each model's profile.

namespace harvold {

// Bytes a receiver accepts besides the digits, by direction. A byte that is
// only accepted in the other direction tells that the instrument is sending
// the wrong kind of transmission.
struct CharacterSet {
    std::string_view always;
    std::string_view logOnly;
    std::string_view transferOnly;
    // Every printable ASCII byte too (free text).
    bool printable = false;
};

// What a receiver does with a buffer that holds no record start at all.
enum class NoRecordStart {
    Discard,
    KeepIfFirstIsZ,  // the end marker may arrive on its own
    KeepIfAnyZ,
};

struct TransferFraming {
    // Filled in from the profile when it is registered.
    InstrumentType instrument = kNoInstrument;
    char recordStart = '\0';
    // A record line is as long as the model's transfer layout makes it
    // (RecordLineLength); an incomplete line that may wait for the next chunk
    // is at most that long.
    NoRecordStart noRecordStart = NoRecordStart::Discard;
    // The receiver shows a record before writing it, and leaves a failed
    // conversion to the end marker instead of ending at once.
    bool showBeforeWrite = false;
    bool endOnFailedConversion = true;
};

enum class LogClassifier { MRecord, Voq, Lun3 };

struct LogFraming {
    // Filled in from the profile when it is registered.
    InstrumentType instrument = kNoInstrument;
    std::string_view terminator;
    LogClassifier classifier = LogClassifier::MRecord;
    // Record kind of the instrument's records.
    LineKind recordKind = LineKind::Unrecognised;
    // 'M'-record classifier: a line as long as the model's log layout makes it
    // (RecordLineLength) is a record, and so is a line of this length
    // (0 = none), which the conversion then refuses as of the wrong length.
    size_t otherRecordLength = 0;
    // Resynchronise on the record start first; the first CR must then end a
    // line of the log layout's length, or be absent.
    bool firstLineIsRecord = false;
    // The longest text that may wait for its terminator; 0 = no limit.
    // With firstLineIsRecord it is one record line.
    size_t tailLimit = 0;
    // The live display's status line shows records under view-only logging.
    bool viewOnlyShowStatus = false;
    // Status lines are shown only while viewing.
    bool statusOnlyWhileViewing = false;
};

// The name a model gives in its banner line (" B,name,serial,version") and
// the kind such a line is shown as; an empty name: the model sends none.
struct BannerRule {
    std::string_view shortName;
    LineKind kind = LineKind::Unrecognised;
};

}  // namespace harvold
