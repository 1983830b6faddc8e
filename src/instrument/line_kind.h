#pragma once

// Class of one received line. The numbers are also the kinds of the live
// display's status line, so they are fixed.

namespace harvold {

enum class LineKind : int {
    Unrecognised = -1,
    // A plain status-line message (the trailer at the end of a connection).
    Plain = 0,
    Lun3Banner = 1,
    Wid7Banner = 2,
    Mab6Banner = 3,
    Dyk2Banner = 4,
    WarmUp = 6,
    Initialising = 7,
    Error = 8,
    Zeroing = 9,
    Diagnostics = 10,
    // An empty or ignored line; also the record counter of the status line.
    Ignored = 11,
    Lun3Record = 1000,
    Wid7Record = 1001,
    Mab6Record = 1002,
    VoqRecord = 1004,
    Dyk2Record = 1005,
};

constexpr int ToInt(LineKind kind) {
    return static_cast<int>(kind);
}

constexpr bool IsBanner(LineKind kind) {
    return kind >= LineKind::Lun3Banner && kind <= LineKind::Dyk2Banner;
}
constexpr bool IsStatus(LineKind kind) {
    return kind >= LineKind::WarmUp && kind <= LineKind::Diagnostics;
}
constexpr bool IsRecord(LineKind kind) {
    return kind == LineKind::Lun3Record || kind == LineKind::Wid7Record ||
           kind == LineKind::Mab6Record || kind == LineKind::VoqRecord ||
           kind == LineKind::Dyk2Record;
}

}  // namespace harvold
