#pragma once

#include <span>
#include <string_view>

// The fixed-width layout of a received record: its start character, its body
// length and the fields the record line is made of. Plain data, part of each
// model's profile.

namespace harvold {

inline constexpr int kNoPosition = -1;

// One output field of a fixed-width body: positions first..last copied, the
// decimal character put after position decimalAfter, and a sign code ('0' plus,
// '1' minus, anything else copied) at signCodeAt written in front.
struct Field {
    int first;
    int last;
    int decimalAfter = kNoPosition;
    int signCodeAt = kNoPosition;
    // Set per record by the WID-7 probe rules only.
    char leading = '\0';
    std::string_view trailing{};
};

// What happens to a line that does not begin with the start character.
enum class MissingStart {
    WrongFormat,
    // A live record may come without its start character.
    WholeLineIsBody,
    // A dump's "Z" end line comes without it; anything else is malformed.
    ZLineIsBody,
    // As ZLineIsBody, but any line beginning with 'Z' passes on as it is,
    // whatever its length.
    ZLinePassesUnchanged,
};

// Records whose values depend on a probe type carried in the record.
enum class ProbeRules {
    None,
    // Decimal places and signs follow the probe type; a Log reports a change.
    Wid7,
    // As Wid7, and porometer records fence the others in a transfer; a Log
    // takes porometer records only.
    Dyk2,
};

// The most fields a record of any model may have.
inline constexpr int kMostRecordFields = 32;

// Records under probe rules have the WID-7 layout's body and fields.
inline constexpr int kProbeRecordBodyLength = 60;
inline constexpr int kProbeRecordFields = 19;

struct RecordLayout {
    char start;
    MissingStart missingStart;
    // A body of exactly "Z" ends the dump.
    bool endMarker;
    // A body of the wrong length that begins with 'Z' passes on unchanged.
    bool zBodyPasses;
    int bodyLength;
    std::span<const Field> fields;
    ProbeRules probeRules = ProbeRules::None;
};

// Every field lies inside the body, with its decimal and sign positions.
constexpr bool FieldsFit(std::span<const Field> fields, int bodyLength) {
    for (const Field& f : fields) {
        const bool decimalInside =
            f.decimalAfter == kNoPosition || (f.decimalAfter >= f.first && f.decimalAfter < f.last);
        const bool signInside =
            f.signCodeAt == kNoPosition || (f.signCodeAt >= 0 && f.signCodeAt < bodyLength);
        if (f.first < 0 || f.first > f.last || f.last >= bodyLength || !decimalInside ||
            !signInside) {
            return false;
        }
    }
    return true;
}

}  // namespace harvold
