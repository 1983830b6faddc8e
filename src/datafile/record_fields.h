#pragma once

#include <cstddef>
#include <limits>

#include "instrument/instrument_catalogue.h"

// How many tab-separated fields a record line of a data file holds, by model
// and by the block the line stands in.

namespace harvold {

// Reader block states; a DYK-2 file's WID7Data block holds WID-7 records.
inline constexpr int kBlockNone = 0;
inline constexpr int kBlockDiagnostics = 1001;
inline constexpr int kBlockWid7Data = 1002;

inline constexpr size_t kAnyFieldCount = std::numeric_limits<size_t>::max();

// How many fields a record needs: a DYK-2 inside a WID7Data block takes the
// WID-7's count; the MAB-6 takes any.
struct FieldCountNeed {
    InstrumentType layoutOf;  // the model whose records the line must match
    size_t minFields;
    size_t maxFields;
};
// An instrument that is no known model takes any count.
FieldCountNeed NeededFieldCount(InstrumentType instrument, int blockState);

}  // namespace harvold
