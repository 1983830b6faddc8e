/*
 * Decides how many fields a record line needs. Inside a fenced block, the profile of the file
 * model's fenced-block model takes its place. Unknown models, or models whose records may have any
 * count, accept 0 up to kAnyFieldCount. Otherwise the limits are MinFieldCount and MaxFieldCount
 * of the chosen profile, whose id is also reported.
 */
#include "datafile/record_fields.h"

#include "instrument/instrument_registry.h"

namespace harvold {

FieldCountNeed NeededFieldCount(InstrumentType instrument, int blockState) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    if (profile == nullptr) {
        return FieldCountNeed{instrument, 0, kAnyFieldCount};
    }
    if (blockState == kBlockFenced && profile->fencedBlockModel != kNoInstrument) {
        profile = ProfileOf(profile->fencedBlockModel);
        if (profile == nullptr) {
            return FieldCountNeed{instrument, 0, kAnyFieldCount};
        }
    }
    if (profile->anyFieldCount) {
        return FieldCountNeed{profile->id, 0, kAnyFieldCount};
    }
    return FieldCountNeed{profile->id, static_cast<size_t>(MinFieldCount(profile->id)),
                          static_cast<size_t>(MaxFieldCount(profile->id))};
}

}  // namespace harvold
