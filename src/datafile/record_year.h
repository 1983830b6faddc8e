#pragma once

// The year of a data file's records, which carry day and month only: where
// the count starts (the PC's year, the file's, or none written) and how it
// runs on through the file.

namespace harvold {

inline constexpr int kSeedYearPc = 0;
inline constexpr int kSeedYearFile = 1;
inline constexpr int kSeedYearNone = 2;

// The year of each record, counted on from a seed: a month below the month
// before it starts the next year, so a file running from December into
// January numbers January with the next year. A month outside 1..12 (a line
// without a real date) leaves the count alone.
struct RecordYearCounter {
    int year = 2005;
    int lastMonth = 0;

    int Count(long month);
};

}  // namespace harvold
