#pragma once

#include <array>
#include <string>

#include "instrument/instrument_catalogue.h"
#include "instrument/instrument_traits.h"

// Names of the values the instruments send. The live display keeps a record as
// 16 value slots; these lookups give each slot its labels per instrument (and
// per probe type on the WID-7), the probe and diagnostics names, the error-code
// texts and the traces plotted when the user has chosen none.
// Every lookup is a pure function; anything not in the tables gives "" or the
// documented fallback text.

namespace harvold {

class VariableCatalogue {
  public:
    VariableCatalogue() = delete;

    static constexpr int kSlotCount = 16;
    // A trace or graph variable that plots nothing.
    static constexpr int kNoVariable = 1000;
    // The slot of the WID-7 and DYK-2 records that carries the probe type.
    static constexpr int kProbeSlot = harvold::kProbeSlot;
    // The probe type of the DYK-2's own porometer head.
    static constexpr int kPorometerProbe = kDyk2PorometerProbe;
    static_assert(kProbeSlot < kSlotCount);
    static constexpr int kTraceCount = 4;
    static constexpr int kDiagnosticsCount = 11;

    using Traces = std::array<int, kTraceCount>;

    // "UNKNOWN Instrument" outside 0..5.
    static std::string InstrumentName(InstrumentType instrument);

    // Short label (trace and value names) or long label (captions) of a slot.
    // `probe` matters only for the WID-7.
    static std::string SlotLabel(InstrumentType instrument, int probe, int slot, bool longLabel);

    // WID-7 probe type name; "Error" outside 0..11.
    static std::string ProbeName(int probe);

    // Column name of a diagnostics ("D") value for a model whose profile has
    // diagnostics blocks; "Bad Mode" for other instruments, "Bad Index"
    // outside 0..10.
    static std::string DiagnosticsLabel(InstrumentType instrument, int index);

    // Text of an error code as carried in records and "E" lines, e.g. "OK [0]";
    // "Unknown EC [n]" for codes the instrument does not define.
    static std::string ErrorCodeText(InstrumentType instrument, int code);

    // Slots of the four traces when no stored choice exists; kNoVariable for an
    // empty trace. `probe` matters only for the WID-7.
    static Traces DefaultTraces(InstrumentType instrument, int probe);
};

}  // namespace harvold
