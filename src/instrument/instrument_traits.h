#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "instrument/instrument_catalogue.h"
#include "instrument/model_tables.h"

// Small per-model facts that shared code branches on, one row per model, so that
// the engine and the display ask a row instead of naming a model.

namespace harvold {

struct InstrumentTraits {
    InstrumentType instrument;
    // Raw copies keep the line as received minus its terminator; these models
    // also lose the LF their lines carry.
    bool rawCopyDropsLf;
    // Sends its log as a transfer stream, so the transfer receiver reads it.
    bool logUsesTransferReceiver;
    // Auto logging: how far a status line pushes the next record back.
    double statusDelaySeconds;
    // Records carry a probe type in the probe slot and probe-dependent values.
    bool hasProbe;
    // Bit/s of the serial line.
    int lineSpeed;
    // The probe type of a porometer record, kNoPorometer when there are none.
    int porometerProbe;
    // Fields of a converted record (a data-file line), per direction; 0 when
    // the model has no such direction.
    int transferFields;
    int logFields;
    // The graph variables are kept per probe type, in a settings section of
    // each probe ("<name>_Var<probe>"); other models have one section.
    bool graphVariablesPerProbe;
    // The banner line gives serial number and version in one field,
    // separated by a space (" B,name,serial version").
    bool bannerJoinsVersion;
};

inline constexpr double kStatusDelaySeconds = 1.6;
inline constexpr int kNoPorometer = -1;
// The display slot that holds the probe type of models with a probe.
inline constexpr int kProbeSlot = 15;
// The line speed of an unknown id.
inline constexpr int kDefaultLineSpeed = 9600;

inline constexpr auto kInstrumentTraits = std::to_array<InstrumentTraits>({
    {kKolva3, true, true, kStatusDelaySeconds, false, 1200, kNoPorometer, 20, 20, false, false},
    {kMab6, false, false, kStatusDelaySeconds, false, 9600, kNoPorometer, 17, 17, false, false},
    {kWid7, false, false, kStatusDelaySeconds, true, 9600, kNoPorometer, 19, 19, true, false},
    {kVoq, true, false, 3.2, false, 4800, kNoPorometer, 19, 20, false, false},
    {kLun3, false, false, kStatusDelaySeconds, false, 9600, kNoPorometer, 0, 17, false, true},
    {kDyk2, false, false, kStatusDelaySeconds, true, 9600, 7, 19, 19, false, false},
});
static_assert(InModelOrder(kInstrumentTraits, &InstrumentTraits::instrument));

// The row of a model; an unknown id has no special traits.
constexpr InstrumentTraits TraitsOf(InstrumentType instrument) {
    if (!IsKnownInstrument(instrument)) {
        return {instrument,
                false,
                false,
                kStatusDelaySeconds,
                false,
                kDefaultLineSpeed,
                kNoPorometer,
                0,
                0,
                false,
                false};
    }
    return kInstrumentTraits[ModelIndex(instrument)];
}

// A porometer: the display always shows the porometer probe, and a transfer
// fences the WID-7 records between its own in a block.
constexpr bool IsPorometer(InstrumentType instrument) {
    return TraitsOf(instrument).porometerProbe != kNoPorometer;
}

// Fields of a converted record in one direction (0: no such direction).
constexpr int FieldCount(InstrumentType instrument, ConnectionMode mode) {
    const InstrumentTraits traits = TraitsOf(instrument);
    return mode == ConnectionMode::Transfer ? traits.transferFields : traits.logFields;
}
// The fewest and most fields a model's records have over both directions.
constexpr int MinFieldCount(InstrumentType instrument) {
    const InstrumentTraits traits = TraitsOf(instrument);
    return traits.transferFields == 0 ? traits.logFields
           : traits.logFields == 0    ? traits.transferFields
                                      : std::min(traits.transferFields, traits.logFields);
}
constexpr int MaxFieldCount(InstrumentType instrument) {
    const InstrumentTraits traits = TraitsOf(instrument);
    return std::max(traits.transferFields, traits.logFields);
}

// A porometer record is told by its probe type, so only models with a probe have one.
constexpr bool PorometersHaveProbes() {
    for (const InstrumentTraits& row : kInstrumentTraits) {
        if (row.porometerProbe != kNoPorometer && !row.hasProbe) {
            return false;
        }
    }
    return true;
}
static_assert(PorometersHaveProbes());

}  // namespace harvold
