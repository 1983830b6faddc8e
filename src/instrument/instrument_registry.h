#pragma once

#include <string>
#include <vector>

#include "instrument/instrument_profile.h"

// The models the program knows: the built-in ones are registered when the
// registry is first used; further ones may be registered before any
// connection, file or display uses them (registration is not synchronised
// with lookups).

namespace harvold {

// Why the profile is not complete and consistent; empty when it is.
std::string ProfileProblem(const InstrumentProfile& profile);

// Registers the profile under its id. Refused, with the reason, when the
// profile is inconsistent or its id is negative or taken; empty on success.
std::string RegisterProfile(const InstrumentProfile& profile);

// The profile of a registered model; null for any other id.
const InstrumentProfile* ProfileOf(InstrumentType id);

// The registered models in id order.
std::vector<InstrumentType> RegisteredModels();

// One of the six built-in models. Tables that still keep a row per model
// (export layouts, graph options) have rows for these only.
constexpr bool IsBuiltInModel(InstrumentType id) {
    return ToInt(id) >= 0 && ToInt(id) < kInstrumentCount;
}

// The built-in profiles, in id order (each is registered at start-up).
std::vector<InstrumentProfile> BuiltInProfiles();

}  // namespace harvold
