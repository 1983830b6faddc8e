#include "datafile/record_fields.h"

#include <array>

#include "instrument/instrument_traits.h"
#include "instrument/model_tables.h"

namespace harvold {

namespace {

struct FieldCountRule {
    InstrumentType instrument;
    size_t minFields;
    size_t maxFields;
};

// Records of either direction, as the model's row counts them.
constexpr FieldCountRule Counted(InstrumentType instrument) {
    return {instrument, static_cast<size_t>(MinFieldCount(instrument)),
            static_cast<size_t>(MaxFieldCount(instrument))};
}

// The MAB-6 takes any count; its missing fields read as empty, so its
// diagnostics records (11 fields) export too.
constexpr auto kFieldCounts = std::to_array<FieldCountRule>({
    Counted(kKolva3),
    {kMab6, 0, kAnyFieldCount},
    Counted(kWid7),
    Counted(kVoq),
    Counted(kLun3),
    Counted(kDyk2),
});
static_assert(InModelOrder(kFieldCounts, &FieldCountRule::instrument));

}  // namespace

FieldCountNeed NeededFieldCount(InstrumentType instrument, int blockState) {
    if (!IsKnownInstrument(instrument)) {
        return FieldCountNeed{instrument, 0, kAnyFieldCount};
    }
    const InstrumentType layoutOf =
        instrument == kDyk2 && blockState == kBlockWid7Data ? kWid7 : instrument;
    const FieldCountRule& rule = kFieldCounts[ModelIndex(layoutOf)];
    return FieldCountNeed{rule.instrument, rule.minFields, rule.maxFields};
}

}  // namespace harvold
