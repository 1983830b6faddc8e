#pragma once

#include <array>

// How the export rewrites a model's record line for spreadsheets: which
// fields make the one date/time column, which come before the rest, and
// which are copied after them. Field numbers count from 0. Plain data, part
// of each model's profile.

namespace harvold {

// The record carries no seconds: "00" is written.
inline constexpr int kNoExportField = -1;
// Up to the last field of the line.
inline constexpr int kToLastExportField = -1;

struct ExportLayout {
    std::array<int, 5> dateFields;  // day, month, hour, minute, second
    std::array<int, 3> leadingFields;
    int leadingCount;
    int trailingFirst;
    int trailingLast;  // kToLastExportField: up to the last field of the line
    bool dropsGH;      // fields 15 and 16 are Input G and Input H
    bool checksProbe;  // field 18 is the probe type, 0..11
};

}  // namespace harvold
