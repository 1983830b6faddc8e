#include "datafile/record_year.h"

namespace harvold {

namespace {
constexpr long kMaxMonth = 12;
}  // namespace

int RecordYearCounter::Count(long month) {
    // A line without a real month (a diagnostics line in a MAB-6 file) must
    // not move the year of the records after it.
    if (month >= 1 && month <= kMaxMonth) {
        if (lastMonth > 0 && month < lastMonth) {
            ++year;
        }
        lastMonth = static_cast<int>(month);
    }
    return year;
}

}  // namespace harvold
