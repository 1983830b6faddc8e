#pragma once

#include <array>
#include <cstddef>

#include "instrument/instrument_catalogue.h"

// Compile-time checks for tables indexed by model. Declare such a table with
// std::to_array so that its size comes from its rows, then
//   static_assert(OneRowPerModel(kTable));
// or, where each row names its model,
//   static_assert(InModelOrder(kTable, &Row::instrument));
// A seventh model then fails to compile until every table has its row.

namespace harvold {

template <typename Row, std::size_t N>
constexpr bool OneRowPerModel(const std::array<Row, N>&) {
    return N == static_cast<std::size_t>(kInstrumentCount);
}

template <typename Row, std::size_t N>
constexpr bool InModelOrder(const std::array<Row, N>& rows, InstrumentType Row::*model) {
    if (N != static_cast<std::size_t>(kInstrumentCount)) {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].*model != kAllInstruments[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace harvold
