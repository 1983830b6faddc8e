#pragma once

#include <algorithm>

#include "instrument/instrument_catalogue.h"

// Small per-model facts that shared code branches on, part of each model's
// profile, so that the engine and the display ask a profile instead of naming
// a model.

namespace harvold {

struct InstrumentTraits {
    // Raw copies keep the line as received minus its terminator; these models
    // also lose the LF their lines carry.
    bool rawCopyDropsLf = false;
    // Sends its log as a transfer stream, so the transfer receiver reads it.
    bool logUsesTransferReceiver = false;
    // Auto logging: how far a status line pushes the next record back.
    double statusDelaySeconds = 1.6;
    // Records carry a probe type in the probe slot and probe-dependent values.
    bool hasProbe = false;
    // Bit/s of the serial line.
    int lineSpeed = 9600;
    // The probe type of a porometer record, -1 when there are none.
    int porometerProbe = -1;
    // Fields of a converted record (a data-file line), per direction; 0 when
    // the model has no such direction.
    int transferFields = 0;
    int logFields = 0;
    // The graph variables are kept per probe type, in a settings section of
    // each probe ("<name>_Var<probe>"); other models have one section.
    bool graphVariablesPerProbe = false;
    // The banner line gives serial number and version in one field,
    // separated by a space (" B,name,serial version").
    bool bannerJoinsVersion = false;
};

inline constexpr double kStatusDelaySeconds = 1.6;
inline constexpr int kNoPorometer = -1;
// The display slot that holds the probe type of models with a probe.
inline constexpr int kProbeSlot = 15;
// The line speed of an unknown id.
inline constexpr int kDefaultLineSpeed = 9600;
// The probe type of a DYK-2 porometer record.
inline constexpr int kDyk2PorometerProbe = 7;

// The traits of a registered model; an unknown id has no special traits.
InstrumentTraits TraitsOf(InstrumentType instrument);

// A porometer: the display always shows the porometer probe, and a transfer
// fences the WID-7 records between its own in a block.
inline bool IsPorometer(InstrumentType instrument) {
    return TraitsOf(instrument).porometerProbe != kNoPorometer;
}

// Fields of a converted record in one direction (0: no such direction).
inline int FieldCount(InstrumentType instrument, ConnectionMode mode) {
    const InstrumentTraits traits = TraitsOf(instrument);
    return mode == ConnectionMode::Transfer ? traits.transferFields : traits.logFields;
}
// The fewest and most fields a model's records have over both directions.
inline int MinFieldCount(InstrumentType instrument) {
    const InstrumentTraits traits = TraitsOf(instrument);
    return traits.transferFields == 0 ? traits.logFields
           : traits.logFields == 0    ? traits.transferFields
                                      : std::min(traits.transferFields, traits.logFields);
}
inline int MaxFieldCount(InstrumentType instrument) {
    const InstrumentTraits traits = TraitsOf(instrument);
    return std::max(traits.transferFields, traits.logFields);
}

}  // namespace harvold
