#pragma once

#include <cstddef>
#include <limits>

#include "instrument/instrument_catalogue.h"

// How many tab-separated fields a record line of a data file holds, by model
// and by the block the line stands in.

namespace harvold {

// Reader block states. A fenced block holds records of the fenced model of
// the file's model (a DYK-2 transfer's WID-7 records).
inline constexpr int kBlockNone = 0;
inline constexpr int kBlockDiagnostics = 1001;
inline constexpr int kBlockFenced = 1002;

inline constexpr size_t kAnyFieldCount = std::numeric_limits<size_t>::max();

// How many fields a record needs: inside a fenced block the fenced model's
// count; a model whose records have any count takes any.
struct FieldCountNeed {
    InstrumentType layoutOf;  // the model whose records the line must match
    size_t minFields;
    size_t maxFields;
};
// An instrument that is no known model takes any count.
FieldCountNeed NeededFieldCount(InstrumentType instrument, int blockState);

}  // namespace harvold
