#include <array>
#include <string_view>

#include "instrument/instrument_registry.h"
#include "instrument/record_formats.h"

// The six built-in models, one profile each.

namespace harvold {
namespace {

constexpr std::string_view kReadyTransfer =
    "\r\nReady to connect to %s on ComPort %d\r\n\r\n\tSelect Transfer to begin.";
constexpr std::string_view kReadyLog =
    "\r\nReady to connect to %s on ComPort %d\r\n\r\n\tSelect Log to begin.";
constexpr std::string_view kReadyBoth =
    "\r\nReady to connect to %s on ComPort %d\r\n\r\n\tSelect Transfer or Log to begin.";

// A column line that LUN-3 and MAB-6 files from other sources carry; the
// program never writes it.
constexpr std::string_view kLun3AlternateColumns =
    ";Day\tMonth\tHour\tMinute\tSecond\tZero\tCO2M\tCO2LIN\tCO2AV\tMB\tAnT\tInput A\tInput "
    "B\tInput C\tInput D\tInput E\tATMP\r\n";
// The marker of the blocks of WID-7 records in a DYK-2 transfer.
constexpr std::string_view kWid7DataMarker = ";WID7Data=";
static_assert(kWid7DataStartLine.substr(0, kWid7DataMarker.size()) == kWid7DataMarker &&
              kWid7DataStartLine.substr(kWid7DataMarker.size()) == "Start\r\n" &&
              kWid7DataEndLine.substr(0, kWid7DataMarker.size()) == kWid7DataMarker &&
              kWid7DataEndLine.substr(kWid7DataMarker.size()) == "End\r\n");

// The MAB-6, WID-7 and DYK-2 share the receivers' byte sets and framing.
constexpr CharacterSet kStatusLineCharacters{"\r\nZ", " +,-.BDEGIMW", "R", false};
constexpr LogFraming MLogFraming(LineKind recordKind) {
    LogFraming framing;
    framing.terminator = "\r";
    framing.classifier = LogClassifier::MRecord;
    framing.recordKind = recordKind;
    framing.tailLimit = 75;
    return framing;
}
constexpr TransferFraming RTransferFraming(NoRecordStart noRecordStart) {
    return TransferFraming{kNoInstrument, 'R', noRecordStart, false, true};
}

// How the records fill the display's value slots.
constexpr std::array kKolva3Slots{
    SlotFrom(0, 6, 999999),      SlotFrom(1, 7, 999999),         PositiveSlotFrom(4, 8, 99999),
    SlotFrom(2, 9, 999999),      SlotFrom(3, 10, 999999),        SlotFrom(5, 11, 999999),
    SlotFrom(6, 12, 99999),      PositiveSlotFrom(7, 13, 99999), SlotFrom(8, 14, 99999),
    PositiveSlotFrom(9, 16, 10), PositiveSlotFrom(10, 17, 100),  SlotFrom(11, 18, 99999),
    SlotFrom(12, 19, 9999),
};

constexpr std::array kVoqSlots{
    SlotFrom(0, 6, 999999),        SlotFrom(1, 7, 999999),
    PositiveSlotFrom(4, 8, 99999), SlotFrom(2, 9, 999999),
    SlotFrom(3, 10, 999999),       SlotFrom(5, 11, 999999),
    SlotFrom(6, 12, 99999),        PositiveSlotFrom(7, 13, 99999),
    SlotFrom(8, 14, 99999),        ZeroSlot(9),
    PositiveSlotFrom(10, 16, 100), SlotFrom(11, 17, 99999),
    SlotFrom(12, 18, 9999),
};

constexpr std::array kVoqLiveSlots{
    SlotFrom(0, 6, 999999),        SlotFrom(1, 7, 999999),
    PositiveSlotFrom(4, 8, 99999), SlotFrom(2, 9, 999999),
    SlotFrom(3, 10, 999999),       SlotFrom(5, 11, 999999),
    SlotFrom(6, 12, 99999),        PositiveSlotFrom(7, 13, 99999),
    SlotFrom(8, 14, 99999),        ZeroSlot(9),
    PositiveSlotFrom(10, 16, 100), SlotFrom(11, 17, 99999),
    SlotFrom(12, 18, 9999),        PositiveSlotFrom(14, 19, 2000),
};

// The WID-7 and the DYK-2 that rides on it share one layout.
constexpr std::array kWid7Slots{
    SlotFrom(0, 6, 999999),       ZeroSlot(1),
    SlotFrom(2, 7, 9999),         ZeroSlot(3),
    SlotFrom(5, 8, 9999),         SlotFrom(6, 9, 99999),
    SlotFrom(7, 10, 99999),       SlotFrom(8, 11, 99999),
    SlotFrom(9, 12, 99999),       SlotFrom(10, 13, 99999),
    SlotFrom(11, 14, 99999),      SlotFrom(12, 15, 99999),
    SlotFrom(13, 16, 99999),      SlotFrom(14, 17, 99999),
    PositiveSlotFrom(15, 18, 99),
};

constexpr std::array kMab6Slots{
    SlotFrom(0, 7, 999999),
    ZeroSlot(1),
    SlotFrom(2, 8, 999999),
    ZeroSlot(3),
    SlotFrom(5, 9, 99.9),
    SlotFrom(6, 10, 99999),
    SlotFrom(7, 11, 99999),
    SlotFrom(8, 12, 99999),
    SlotFrom(9, 13, 99999),
    SlotFrom(10, 14, 99999),
    ZeroSlot(11),
    ZeroSlot(12),
    ZeroSlot(13),
    SlotFrom(14, 15, 99999),
    PositiveSlotFrom(15, 16, 99),
};

constexpr std::array kLun3Slots{
    SlotFrom(0, 5, 99999),  SlotFrom(1, 6, 99999),   SlotFrom(2, 7, 99999),
    SlotFrom(3, 8, 99999),  SlotFrom(4, 9, 99999),   SlotFrom(5, 10, 99999),
    SlotFrom(6, 11, 99999), SlotFrom(7, 12, 99999),  SlotFrom(8, 13, 99999),
    SlotFrom(9, 14, 99999), SlotFrom(10, 15, 99999), PositiveSlotFrom(14, 16, 99999),
};

constexpr SlotMap kKolva3SlotMap{ConnectionMode::Transfer, kCountedHeader, false, kKolva3Slots};
constexpr SlotMap kMab6SlotMap{
    ConnectionMode::Transfer, {0, 1, 2, 3, 4, 5, 6, -1}, false, kMab6Slots};
constexpr SlotMap kWid7SlotMap{ConnectionMode::Transfer, kCountedHeader, false, kWid7Slots};
constexpr SlotMap kVoqSlotMap{ConnectionMode::Transfer, kCountedHeader, false, kVoqSlots};
constexpr SlotMap kVoqLiveSlotMap{ConnectionMode::Log, kCountedHeader, false, kVoqLiveSlots};
constexpr SlotMap kLun3SlotMap{ConnectionMode::Log, {-1, -1, -1, 0, 1, 2, 3, 4}, true, kLun3Slots};

// --- KOLVA-3 ---------------------------------------------------------------

constexpr std::array<Field, 20> kKolva3Fields = {{
    {0, 1},            // Plot
    {2, 3},            // RecNo
    {4, 5},            // Day
    {6, 7},            // Month
    {8, 9},            // Hour
    {10, 11},          // Min
    {12, 16, 15},      // CO2 Ref
    {18, 21, 20, 17},  // CO2 Diff
    {22, 25},          // PAR
    {26, 28, 27},      // mb Ref
    {30, 33, 31, 29},  // mb Diff
    {34, 36, 35},      // Air Temp
    {37, 39, 38},      // Leaf Area
    {40, 43},          // Flow
    {44, 47, 45},      // Evap
    {48, 51},          // GS
    {52, 52},          // LTCal
    {53, 55, 54},      // Leaf Temp
    {57, 59, 58, 56},  // PN
    {60, 63},          // Ci
}};
// The KOLVA-3 cannot log; its transfer receiver serves both directions.
constexpr RecordLayout kKolva3Layout{'\n',         MissingStart::WrongFormat, true, false, 64,
                                     kKolva3Fields};

// How the export writes each model's records.
constexpr ExportLayout kKolva3Export{
    {2, 3, 4, 5, kNoExportField}, {0, 1, 0}, 2, 6, 19, false, false};
constexpr ExportLayout kMab6Export{{3, 4, 5, 6, kNoExportField}, {0, 1, 2}, 3, 7, 16, false, false};
constexpr ExportLayout kWid7Export{{2, 3, 4, 5, kNoExportField}, {0, 1, 0}, 2, 6, 18, true, true};
constexpr ExportLayout kVoqExport{{2, 3, 4, 5, kNoExportField}, {0, 1, 0}, 2,    6,
                                  kToLastExportField,           false,     false};
constexpr ExportLayout kLun3Export{{0, 1, 2, 3, 4}, {0, 0, 0}, 0, 5, 16, false, false};
constexpr ExportLayout kDyk2Export{{2, 3, 4, 5, kNoExportField}, {0, 1, 0}, 2, 6, 18, true, false};

InstrumentProfile Kolva3() {
    InstrumentProfile p;
    p.slotMap = &kKolva3SlotMap;
    p.liveSlotMap = &kKolva3SlotMap;
    p.id = kKolva3;
    p.name = "KOLVA-3";
    p.transfer = true;
    p.directionOnApply = ConnectionMode::Transfer;
    p.instruction =
        "Restart KOLVA-3  with RS232 cable removed\r\nConnect cable when in <DMP> menu.";
    p.readyLine = kReadyTransfer;
    p.transferPrompt = "On KOLVA-3 begin transfer...";
    p.logPrompt = "Cannot log KOLVA-3 Data.";
    p.traits.rawCopyDropsLf = true;
    p.traits.logUsesTransferReceiver = true;
    p.traits.lineSpeed = 1200;
    p.traits.transferFields = 20;
    p.traits.logFields = 20;
    p.transferLayout = &kKolva3Layout;
    p.logLayout = &kKolva3Layout;
    p.characters = {"\r\nZ", "", "", false};
    p.transferFraming = TransferFraming{kNoInstrument, '\n', NoRecordStart::Discard, true, false};
    p.transferColumns =
        ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tCO2 Diff\tPAR\tmb Ref\tmb Diff\tAir "
        "Temp\tLeaf Area\tFlow\tEvap\tGS\tLTCal\tLeaf Temp\tPN\tCi\r\n";
    p.exportLayout = &kKolva3Export;
    return p;
}

// --- MAB-6 -----------------------------------------------------------------

constexpr std::array<Field, 17> kMab6Fields = {{
    {0, 0},            // Channel
    {1, 1},            // MAB ID
    {2, 5},            // RecNo
    {6, 7},            // Day
    {8, 9},            // Month
    {10, 11},          // Hour
    {12, 13},          // Min
    {14, 18},          // CO2 Ref
    {19, 21, 20},      // mb Ref
    {23, 25, 24, 22},  // AnT
    {26, 29},          // Input 1
    {30, 33},          // Input 2
    {34, 37},          // Input 3
    {38, 41},          // Input 4
    {42, 45},          // Input 5
    {46, 49},          // ATMP
    {50, 51},          // ECode
}};
constexpr int kMab6BodyLength = 52;
constexpr RecordLayout kMab6TransferLayout{
    'R', MissingStart::ZLinePassesUnchanged, true, true, kMab6BodyLength, kMab6Fields};
constexpr RecordLayout kMab6LogLayout{
    'M', MissingStart::WholeLineIsBody, false, false, kMab6BodyLength, kMab6Fields};
constexpr std::string_view kMab6Columns =
    ";Channel\tMAB ID\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tAnT\tInput 1\tInput "
    "2\tInput 3\tInput 4\tInput 5\tATMP\tECode\r\n";

InstrumentProfile Mab6() {
    InstrumentProfile p;
    p.slotMap = &kMab6SlotMap;
    p.liveSlotMap = &kMab6SlotMap;
    p.id = kMab6;
    p.name = "MAB-6";
    p.transfer = true;
    p.log = true;
    p.instruction =
        "To Transfer\r\n\tEnsure that MAB-6 is in Dump Menu ...\r\nTo Log\r\n\tEnsure that MAB-6 "
        "is in Record Mode ...\r\n";
    p.readyLine = kReadyBoth;
    p.transferPrompt = "On MAB-6 begin transfer...";
    p.logPrompt = "On MAB-6 enter Record Mode";
    p.traits.transferFields = 17;
    p.traits.logFields = 17;
    p.transferLayout = &kMab6TransferLayout;
    p.logLayout = &kMab6LogLayout;
    p.characters = {"\r\nZ", " +,-.ABDEGIMW", "R", false};
    p.transferFraming = RTransferFraming(NoRecordStart::KeepIfAnyZ);
    p.logFraming = MLogFraming(LineKind::Mab6Record);
    // A log line four characters longer than the record is taken as a
    // record, so that the conversion reports it as of the wrong length.
    p.logFraming->otherRecordLength = 57;
    p.banner = {"MAB6", LineKind::Mab6Banner};
    p.transferColumns = kMab6Columns;
    p.logColumns = kMab6Columns;
    // Its missing fields read as empty, so its diagnostics records (11
    // fields) export too.
    p.anyFieldCount = true;
    p.exportLayout = &kMab6Export;
    p.alternateColumns = kLun3AlternateColumns;
    p.diagnosticsBlocks = true;
    return p;
}

// --- WID-7 and DYK-2 -------------------------------------------------------

// The DYK-2 sends the same layout; its porometer records only name the
// fields differently.
constexpr std::array<Field, kProbeRecordFields> kWid7Fields = {{
    {0, 1},            // Plot
    {2, 5},            // RecNo
    {6, 7},            // Day
    {8, 9},            // Month
    {10, 11},          // Hour
    {12, 13},          // Min
    {14, 18},          // CO2 Ref
    {19, 21, 20},      // mb Ref
    {23, 25, 24, 22},  // mbR Temp
    {26, 29},          // Input A
    {30, 33},          // Input B
    {34, 37},          // Input C
    {38, 41},          // Input D
    {42, 45},          // Input E
    {46, 49},          // Input F
    {50, 51},          // Input G
    {52, 53},          // Input H
    {54, 57},          // ATMP
    {58, 59},          // Probe Type
}};
constexpr RecordLayout kWid7TransferLayout{
    'R',         MissingStart::ZLineIsBody, true, true, kProbeRecordBodyLength,
    kWid7Fields, ProbeRules::Wid7};
constexpr RecordLayout kWid7LogLayout{'M',
                                      MissingStart::WholeLineIsBody,
                                      false,
                                      false,
                                      kProbeRecordBodyLength,
                                      kWid7Fields,
                                      ProbeRules::Wid7};
constexpr RecordLayout kDyk2TransferLayout{
    'R',         MissingStart::ZLineIsBody, true, true, kProbeRecordBodyLength,
    kWid7Fields, ProbeRules::Dyk2};
constexpr RecordLayout kDyk2LogLayout{'M',
                                      MissingStart::WholeLineIsBody,
                                      false,
                                      false,
                                      kProbeRecordBodyLength,
                                      kWid7Fields,
                                      ProbeRules::Dyk2};

InstrumentProfile Wid7() {
    InstrumentProfile p;
    p.slotMap = &kWid7SlotMap;
    p.liveSlotMap = &kWid7SlotMap;
    p.id = kWid7;
    p.name = "WID-7";
    p.transfer = true;
    p.log = true;
    p.instruction =
        "To Transfer\r\n\tEnsure that WID-7 is in Dump Menu ...\r\nTo Log\r\n\tEnsure that WID-7 "
        "is in Record Mode ...\r\n";
    p.readyLine = kReadyBoth;
    p.transferPrompt = "On WID-7 begin transfer...";
    p.logPrompt = "On WID-7 enter Record Mode";
    p.traits.hasProbe = true;
    p.traits.transferFields = kProbeRecordFields;
    p.traits.logFields = kProbeRecordFields;
    p.traits.graphVariablesPerProbe = true;
    p.transferLayout = &kWid7TransferLayout;
    p.logLayout = &kWid7LogLayout;
    p.characters = kStatusLineCharacters;
    p.transferFraming = RTransferFraming(NoRecordStart::KeepIfFirstIsZ);
    p.logFraming = MLogFraming(LineKind::Wid7Record);
    p.banner = {"WID7", LineKind::Wid7Banner};
    p.transferColumns = kWid7ColumnLine;
    p.logColumns = kWid7ColumnLine;
    p.exportLayout = &kWid7Export;
    p.diagnosticsBlocks = true;
    return p;
}

InstrumentProfile Dyk2() {
    InstrumentProfile p;
    p.slotMap = &kWid7SlotMap;
    p.liveSlotMap = &kWid7SlotMap;
    p.id = kDyk2;
    p.name = "DYK-2";
    p.transfer = true;
    p.log = true;
    p.instruction =
        "To Transfer\r\n\tEnsure that DYK-2 is in Dump Menu ...\r\nTo Log\r\n\tEnsure that DYK-2 "
        "is in Record Mode ...\r\n";
    p.readyLine = kReadyBoth;
    p.transferPrompt = "On DYK-2 begin transfer...";
    p.logPrompt = "On DYK-2 enter Record Mode";
    p.traits.hasProbe = true;
    p.traits.porometerProbe = kDyk2PorometerProbe;
    p.traits.transferFields = kProbeRecordFields;
    p.traits.logFields = kProbeRecordFields;
    p.transferLayout = &kDyk2TransferLayout;
    p.logLayout = &kDyk2LogLayout;
    p.characters = kStatusLineCharacters;
    p.transferFraming = RTransferFraming(NoRecordStart::KeepIfFirstIsZ);
    p.logFraming = MLogFraming(LineKind::Dyk2Record);
    p.banner = {"WID7", LineKind::Dyk2Banner};
    constexpr std::string_view kColumns =
        ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tEvap\tRHT\tPAR\tmbIn\tTemp\tmbOut\tFlow\tGs"
        "\tInput G\tInput H\tATMP\tProbe Type\r\n";
    p.transferColumns = kColumns;
    p.logColumns = kColumns;
    p.fencedBlockModel = kWid7;
    p.exportLayout = &kDyk2Export;
    p.diagnosticsBlocks = true;
    p.fenceMarker = kWid7DataMarker;
    return p;
}

// --- VOQ -------------------------------------------------------------------

// VOQ signs arrive as characters and are copied with the digits.
constexpr std::array<Field, 20> kVoqFields = {{
    {0, 1},        // Plot
    {2, 3},        // Record
    {4, 5},        // Day
    {6, 7},        // Month
    {8, 9},        // Hour
    {10, 11},      // Minute
    {12, 16, 15},  // CO2 Ref
    {17, 21, 20},  // CO2 Diff
    {22, 25},      // PAR
    {26, 28, 27},  // mb Ref
    {29, 33, 31},  // mb Diff
    {34, 36, 35},  // Air Temp
    {37, 39, 38},  // Leaf Area
    {40, 43},      // Flow
    {44, 47, 45},  // Evap
    {48, 51},      // GS
    {52, 55, 54},  // Leaf Temp
    {56, 59, 58},  // PN
    {60, 63},      // C Int
    {64, 67},      // ATMP, sent in Log only
}};
constexpr RecordLayout kVoqTransferLayout{
    ' ',  MissingStart::WrongFormat,
    true, false,
    64,   std::span<const Field>(kVoqFields.data(), kVoqFields.size() - 1)};
constexpr RecordLayout kVoqLogLayout{' ', MissingStart::WrongFormat, false, false, 68, kVoqFields};

InstrumentProfile Voq() {
    InstrumentProfile p;
    p.slotMap = &kVoqSlotMap;
    p.liveSlotMap = &kVoqLiveSlotMap;
    p.id = kVoq;
    p.name = "VOQ";
    p.transfer = true;
    p.log = true;
    p.directionOnApply = ConnectionMode::Transfer;
    p.instruction =
        "To Transfer\r\n\tEnsure that VOQ is in Dump Menu ...\r\n\r\nTo Log\r\n\tEnsure that VOQ "
        "is in Record Mode\r\n";
    p.readyLine = kReadyBoth;
    p.transferPrompt = "On VOQ begin transfer...";
    p.logPrompt = "On VOQ enter Record Mode";
    p.traits.rawCopyDropsLf = true;
    p.traits.statusDelaySeconds = 3.2;
    p.traits.lineSpeed = 4800;
    p.traits.transferFields = 19;
    p.traits.logFields = 20;
    p.transferLayout = &kVoqTransferLayout;
    p.logLayout = &kVoqLogLayout;
    p.characters = {"\r +-Z", "", "", false};
    p.transferFraming = TransferFraming{kNoInstrument, ' ', NoRecordStart::Discard, false, true};
    LogFraming log;
    log.terminator = "\r";
    log.classifier = LogClassifier::Voq;
    log.recordKind = LineKind::VoqRecord;
    log.firstLineIsRecord = true;
    log.viewOnlyShowStatus = true;
    p.logFraming = log;
    p.transferColumns =
        ";Plot\tRecord\tDay\tMonth\tHour\tMinute\tCO2 Ref\tCO2 Diff\tPAR\tmb Ref\tmb Diff\tAir "
        "Temp\tLeaf Area\tFlow\tEvap\tGS\tLeaf Temp\tPN\tC Int\r\n";
    // The live record carries the air pressure as well.
    p.logColumns =
        ";Plot\tRecord\tDay\tMonth\tHour\tMinute\tCO2 Ref\tCO2 Diff\tPAR\tmb Ref\tmb Diff\tAir "
        "Temp\tLeaf Area\tFlow\tEvap\tGS\tLeaf Temp\tPN\tC Int\tATMP\r\n";
    p.exportLayout = &kVoqExport;
    return p;
}

// --- LUN-3 -----------------------------------------------------------------

InstrumentProfile Lun3() {
    InstrumentProfile p;
    p.slotMap = &kLun3SlotMap;
    p.liveSlotMap = &kLun3SlotMap;
    p.id = kLun3;
    p.name = "LUN-3";
    p.log = true;
    p.directionOnApply = ConnectionMode::Log;
    p.instruction = "Connect LUN-3 to RS232";
    p.readyLine = kReadyLog;
    p.transferPrompt = "Cannot Transfer from LUN-3.";
    p.logPrompt = "Awaiting LUN-3 Data";
    p.traits.logFields = 17;
    p.traits.bannerJoinsVersion = true;
    p.logStampsClock = true;
    p.errorsAreTexts = true;
    p.characters = {"\r\n", "", "", true};
    LogFraming log;
    log.terminator = "\r\n";
    log.classifier = LogClassifier::Lun3;
    log.recordKind = LineKind::Lun3Record;
    log.statusOnlyWhileViewing = true;
    p.logFraming = log;
    p.banner = {"LUN3", LineKind::Lun3Banner};
    p.logColumns =
        ";Day\tMonth\tHour\tMinute\tSecond\tCO2 Zero\tCO2M\tCO2Conc\tAnT\tRH\tRHT\tInput A\tInput "
        "B\tInput C\tInput D\tInput E\tATMP\r\n";
    p.exportLayout = &kLun3Export;
    p.alternateColumns = kLun3AlternateColumns;
    return p;
}

}  // namespace

std::vector<InstrumentProfile> BuiltInProfiles() {
    return {Kolva3(), Mab6(), Wid7(), Voq(), Lun3(), Dyk2()};
}

}  // namespace harvold
