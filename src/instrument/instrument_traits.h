#pragma once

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
    // A porometer: the display always shows the porometer probe, and a transfer
    // fences the WID-7 records between its own in a block.
    bool porometer;
};

inline constexpr double kStatusDelaySeconds = 1.6;

inline constexpr auto kInstrumentTraits = std::to_array<InstrumentTraits>({
    {kKolva3, true, true, kStatusDelaySeconds, false, false},
    {kMab6, false, false, kStatusDelaySeconds, false, false},
    {kWid7, false, false, kStatusDelaySeconds, true, false},
    {kVoq, true, false, 3.2, false, false},
    {kLun3, false, false, kStatusDelaySeconds, false, false},
    {kDyk2, false, false, kStatusDelaySeconds, true, true},
});
static_assert(InModelOrder(kInstrumentTraits, &InstrumentTraits::instrument));

// The row of a model; an unknown id has no special traits.
constexpr InstrumentTraits TraitsOf(InstrumentType instrument) {
    if (instrument < 0 || instrument >= kInstrumentCount) {
        return {instrument, false, false, kStatusDelaySeconds, false, false};
    }
    return kInstrumentTraits[static_cast<std::size_t>(instrument)];
}

}  // namespace harvold
