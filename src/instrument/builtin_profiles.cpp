/*
 * Builds each built-in model's profile from constexpr tables. Slot maps fill the display's value
 * slots from record fields, views name and scale those slots, record layouts cut fields from the
 * received characters, and export layouts say how records are written. Each factory fills a fresh
 * InstrumentProfile and points it at these tables, which live for the whole program, so the
 * pointers and spans stay valid. Several models share tables. BuiltInProfiles returns a new vector
 * of the profiles on every call.
 */
#include <array>
#include <cstddef>
#include <string_view>

#include "instrument/instrument_registry.h"
#include "instrument/record_formats.h"

// The six built-in models, one profile each.

namespace harvold {
namespace {

// printf formats taking the model name and a port number. Which one a profile uses follows its
// directions: the KOLVA-3 only transfers, the LUN-3 only logs, and the rest do both.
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
// Checked at compile time: the start and end lines must be this marker followed by "Start\r\n" and
// "End\r\n". Changing the marker or one of those lines alone stops the build.
static_assert(kWid7DataStartLine.substr(0, kWid7DataMarker.size()) == kWid7DataMarker &&
              kWid7DataStartLine.substr(kWid7DataMarker.size()) == "Start\r\n" &&
              kWid7DataEndLine.substr(0, kWid7DataMarker.size()) == kWid7DataMarker &&
              kWid7DataEndLine.substr(kWid7DataMarker.size()) == "End\r\n");

// The MAB-6, WID-7 and DYK-2 share the receivers' byte sets and framing.
constexpr CharacterSet kStatusLineCharacters{"\r\nZ", " +,-.BDEGIMW", "R", false};
// Framing of the M-record log lines: each line ends at a CR, is classified as an M record and is
// reported as the given record kind. The tail limit is 75 for every model using this framing.
constexpr LogFraming MLogFraming(LineKind recordKind) {
    LogFraming framing;
    framing.terminator = "\r";
    framing.classifier = LogClassifier::MRecord;
    framing.recordKind = recordKind;
    framing.tailLimit = 75;
    return framing;
}
// The transfer framing for the models whose transfer records start with 'R', the same character
// their transfer layouts use.
constexpr TransferFraming RTransferFraming(NoRecordStart noRecordStart) {
    return TransferFraming{kNoInstrument, 'R', noRecordStart, false, true};
}

// The Graph Options rows. The KOLVA-3 and VOQ share a layout, as do the WID-7
// and DYK-2.
constexpr GraphOptionsRow kKolva3Options{
    {0, 1, 2, 3, 4, 5, 7, 8, kNoBox, 10, 11, 12}, false, false};
// Each row has twelve positions, and kNoBox marks a position without a box. The WID-7 and DYK-2
// rows list the same positions and differ only in the last flag.
constexpr GraphOptionsRow kMab6Options{
    {0, kNoBox, 2, kNoBox, kNoBox, 5, 6, 7, 8, 9, 10, kNoBox}, true, false};
constexpr GraphOptionsRow kWid7Options{
    {0, kNoBox, 2, kNoBox, kNoBox, 5, 6, 7, 8, 9, 10, 11}, true, true};
constexpr GraphOptionsRow kLun3Options{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kNoBox}, true, false};
constexpr GraphOptionsRow kDyk2Options{
    {0, kNoBox, 2, kNoBox, kNoBox, 5, 6, 7, 8, 9, 10, 11}, true, false};

// How the records fill the display's value slots.
constexpr std::array kKolva3Slots{
    SlotFrom(0, 6, 999999),      SlotFrom(1, 7, 999999),         PositiveSlotFrom(4, 8, 99999),
    SlotFrom(2, 9, 999999),      SlotFrom(3, 10, 999999),        SlotFrom(5, 11, 999999),
    SlotFrom(6, 12, 99999),      PositiveSlotFrom(7, 13, 99999), SlotFrom(8, 14, 99999),
    PositiveSlotFrom(9, 16, 10), PositiveSlotFrom(10, 17, 100),  SlotFrom(11, 18, 99999),
    SlotFrom(12, 19, 9999),
};

// The KOLVA-3 map with slot 9 zeroed, as the VOQ record has no LT Cal field, and with slots 10 to
// 12 taking fields 16 to 18, one lower than the KOLVA-3's. The second argument is the record
// field: slot 0 takes field 6, the CO2 Ref field of both layouts.
constexpr std::array kVoqSlots{
    SlotFrom(0, 6, 999999),        SlotFrom(1, 7, 999999),
    PositiveSlotFrom(4, 8, 99999), SlotFrom(2, 9, 999999),
    SlotFrom(3, 10, 999999),       SlotFrom(5, 11, 999999),
    SlotFrom(6, 12, 99999),        PositiveSlotFrom(7, 13, 99999),
    SlotFrom(8, 14, 99999),        ZeroSlot(9),
    PositiveSlotFrom(10, 16, 100), SlotFrom(11, 17, 99999),
    SlotFrom(12, 18, 9999),
};

// The VOQ map plus slot 14 from field 19, the ATMP field that only the Log record carries.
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

// The MAB-6 record starts with Channel and MAB ID, so its values begin at field 7. Slots 1, 3 and
// 11 to 13 have no field and are zeroed.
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

// Field numbers count within the LUN-3 record, whose first five fields are the date and the time
// down to the second. Slot 0 therefore takes field 5, CO2 Zero.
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
// The LUN-3 map and the VOQ live map are the only ones marked as Log. The LUN-3 map is also the
// only one with its third argument set, and its header entries leave the first three at -1 and
// take fields 0 to 4, its date and time.
constexpr SlotMap kLun3SlotMap{ConnectionMode::Log, {-1, -1, -1, 0, 1, 2, 3, 4}, true, kLun3Slots};

// --- KOLVA-3 ---------------------------------------------------------------

// The KOLVA-3 and the VOQ name and scale their values alike; the VOQ lists
// fewer of them.
constexpr auto kKolva3Views = std::to_array<SlotView>({
    Co2View(0, "Cr", "CO2 Ref.", 0),
    SlotView{1, "Cd", "CO2 Diff.", 2, 100, -100},
    SlotView{2, "Hr", "H2O Ref.", 2, 100},
    SlotView{3, "mbd", "mb Diff.", 2, 10, -10},
    SlotView{4, "Q", "PAR", 2, 2000},
    SlotView{5, "AirT", "Air T", 2, 100},
    SlotView{6, "LAR", "Leaf Area", 2, 1000},
    SlotView{7, "V", "Flow", 2, 500},
    SlotView{8, "E", "Evap.", 2, 25, -25},
    SlotView{9, "LTC", "LT Cal.", 0, 1000},
    SlotView{10, "LT", "Leaf T", 2, 100},
    SlotView{11, "PN", "PN", 2, 200, -200},
    SlotView{12, "Ci", "Ci", 2, 1000, -100},
    SlotView{14, "ATMP", "ATMP", kHiddenValue, 1000},
    SlotView{15, "EC", "ECode", kHiddenValue, 1000},
});

// `views` with the value panel's decimals of `slot` changed.
template <std::size_t N>
constexpr std::array<SlotView, N> WithDecimals(std::array<SlotView, N> views, int slot,
                                               int decimals) {
    // The array is taken by value, so the table passed in is left unchanged. Every view of the
    // slot is changed, not only the first, and the result is fixed at compile time.
    for (SlotView& view : views) {
        if (view.slot == slot) {
            view.decimals = decimals;
        }
    }
    return views;
}
// Hides slot 9, which the VOQ slot map zeroes.
constexpr auto kVoqViews = WithDecimals(kKolva3Views, 9, kHiddenValue);
// A VOQ Log lists the atmospheric pressure as well.
constexpr auto kVoqLiveViews = WithDecimals(kVoqViews, 14, 2);

// A single entry with an empty probe set, tracing slots 0, 2, 11 and 12: CO2 Ref., H2O Ref., PN
// and Ci.
constexpr auto kGasExchangeTraces = std::to_array<TraceDefault>({{{}, {0, 2, 11, 12}}});

// The first two numbers of each field are its first and last character in the record body, both
// included. Ci spans 60 to 63, which ends the 64-character body that the layout names.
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
// The VOQ export runs to the last field, because its transfer record has 19 fields and its Log
// record 20. The other models name their last field, for example 19 for the KOLVA-3's 20 fields.
constexpr ExportLayout kVoqExport{{2, 3, 4, 5, kNoExportField}, {0, 1, 0}, 2,    6,
                                  kToLastExportField,           false,     false};
// Only the LUN-3 exports a fifth time field, the seconds its record carries; the other models
// leave it as kNoExportField.
constexpr ExportLayout kLun3Export{{0, 1, 2, 3, 4}, {0, 0, 0}, 0, 5, 16, false, false};
constexpr ExportLayout kDyk2Export{{2, 3, 4, 5, kNoExportField}, {0, 1, 0}, 2, 6, 18, true, false};

// The same slot map and record layout serve both directions, and the transfer framing uses '\n',
// the layout's start character. Of the two directions, only transfer is enabled.
InstrumentProfile Kolva3() {
    InstrumentProfile p;
    p.slotMap = &kKolva3SlotMap;
    p.liveSlotMap = &kKolva3SlotMap;
    p.slotViews = kKolva3Views;
    p.defaultTraces = kGasExchangeTraces;
    p.id = kKolva3;
    p.name = "KOLVA-3";
    p.errorCodes = kCommonErrorCodes;
    p.graphOptions = kKolva3Options;
    p.transfer = true;
    // Applying settings turns to Transfer for the KOLVA-3 and the VOQ and to Log for the LUN-3.
    // The other models leave this member as it was initialised.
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

constexpr auto kMab6Views = std::to_array<SlotView>({
    Co2View(0, "Cr", "CO2 Ref.", 0),
    SlotView{2, "Hr", "H2O Ref.", 2, 100},
    SlotView{5, "RHT", "RHT", 2, 100, -100},
    SlotView{6, "mv A", "mVolt A", 0, 10000},
    SlotView{7, "mv B", "mVolt B", 0, 10000},
    SlotView{8, "mv C", "mVolt C", 0, 10000},
    SlotView{9, "mv D", "mVolt D", 0, 10000},
    SlotView{10, "mv E", "mVolt E", 0, 10000},
    SlotView{14, "ATMP", "ATMP", 0, 1000},
    SlotView{15, "EC", "ECode", 0, 1000},
});
constexpr auto kMab6Traces = std::to_array<TraceDefault>({{{}, {0, 6, 7, 8}}});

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

// Transfer records start with 'R' and log records with 'M'. Both are cut with the same
// 52-character field table, and both directions share one column line.
InstrumentProfile Mab6() {
    InstrumentProfile p;
    p.slotMap = &kMab6SlotMap;
    p.liveSlotMap = &kMab6SlotMap;
    p.slotViews = kMab6Views;
    p.defaultTraces = kMab6Traces;
    p.counterShowsChannel = true;
    p.showsRecordErrors = true;
    p.id = kMab6;
    p.name = "MAB-6";
    p.errorCodes = kCommonErrorCodes;
    p.graphOptions = kMab6Options;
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
    // Unlike kStatusLineCharacters, which the WID-7 and DYK-2 use, this set has 'A' in its second
    // group.
    p.characters = {"\r\nZ", " +,-.ABDEGIMW", "R", false};
    p.transferFraming = RTransferFraming(NoRecordStart::KeepIfAnyZ);
    p.logFraming = MLogFraming(LineKind::Mab6Record);
    // A log line four characters longer than the record is taken as a
    // record, so that the conversion reports it as of the wrong length.
    p.logFraming->otherRecordLength = 57;
    // StatusLineText finds which model a version line belongs to by this banner kind.
    p.banner = {"MAB6", LineKind::Mab6Banner};
    p.transferColumns = kMab6Columns;
    p.logColumns = kMab6Columns;
    // Its missing fields read as empty, so its diagnostics records (11
    // fields) export too.
    p.anyFieldCount = true;
    p.exportLayout = &kMab6Export;
    // The same alternate column line as the LUN-3's.
    p.alternateColumns = kLun3AlternateColumns;
    p.diagnosticsBlocks = true;
    return p;
}

// --- WID-7 and DYK-2 -------------------------------------------------------

// The values of slots 6..11 depend on the WID-7's probe type; the probe slot
// itself is listed last, by the probe's name.
constexpr auto kWid7Views = std::to_array<SlotView>({
    Co2View(0, "Cr", "CO2 Ref.", 0),
    SlotView{2, "Hr", "Ref mb", 2, 100, 0, ProbeTypesOf({11})},
    SlotView{2, "Hr", "H2O Ref.", 2, 100, 0},
    SlotView{5, "Ha", "AN mb", 1, 100, -100, ProbeTypesOf({11})},
    SlotView{5, "RHT", "RHT", 1, 100, -100},
    SlotView{6, "mV1", "mVolt 1", 2, 10000, 0, ProbeTypesOf({0})},
    SlotView{6, "PAR", "PAR", 2, 2000, 0, ProbeTypesOf({2, 3, 4, 7, 8, 10})},
    SlotView{6, "LUX", "LUX", 2, 2000, 0, ProbeTypesOf({5})},
    SlotView{6, "mV1", "mVolt 1", 2, 2000, 0, ProbeTypesOf({6})},
    SlotView{6, "O2%", "% O2", 2, 100, 0, ProbeTypesOf({9})},
    SlotView{6, "PAR", "PAR", 2, 1000, 0, ProbeTypesOf({11})},
    SlotView{7, "mV2", "mVolt 2", 2, 10000, 0, ProbeTypesOf({0})},
    SlotView{7, "%RH", "%RH", 2, 100, 0, ProbeTypesOf({1, 2, 3, 8, 9, 10})},
    SlotView{7, "%RHi", "%RH In", 2, 100, 0, ProbeTypesOf({7})},
    SlotView{7, "E", "Evap", 2, 2000, 0, ProbeTypesOf({11})},
    SlotView{8, "mV3", "mVolt 3", 2, 10000, 0, ProbeTypesOf({0})},
    SlotView{8, "T", "Temp.", 2, 100, 0, ProbeTypesOf({1, 2, 3, 7, 8, 9, 10, 11})},
    SlotView{9, "mV4", "mVolt 4", 2, 10000, 0, ProbeTypesOf({0})},
    SlotView{9, "%RHo", "%RH Out", 2, 100, 0, ProbeTypesOf({7})},
    SlotView{9, "DC", "Delta C", 2, 100, 0, ProbeTypesOf({8})},
    SlotView{9, "Ca", "CO2 An", 2, 100, 0, ProbeTypesOf({11})},
    SlotView{10, "mV5", "mVolt 5", 2, 10000, 0, ProbeTypesOf({0})},
    SlotView{10, "V", "Flow", 2, 1000, 0, ProbeTypesOf({7})},
    SlotView{10, "DT", "Time", 2, 10000, 0, ProbeTypesOf({8})},
    SlotView{10, "V", "Flow", 0, 100000, 0, ProbeTypesOf({11})},
    SlotView{11, "GS", "GS", 2, 10000, 0, ProbeTypesOf({7})},
    SlotView{11, "SR", "Soil R.", 2, 100, -100, ProbeTypesOf({8, 11})},
    SlotView{14, "ATMP", "ATMP", 0, 1000, 0},
});
constexpr int kNone = kNoTraceSlot;
// Probe types 4, 5 and 6 trace only slot 6 beside CO2 Ref. The last entry, with an empty probe
// set, traces CO2 Ref. alone.
constexpr auto kWid7Traces = std::to_array<TraceDefault>({
    {ProbeTypesOf({0}), {0, 2, 6, 7}},
    {ProbeTypesOf({1}), {0, 7, 8, kNone}},
    {ProbeTypesOf({2, 3, 9, 10}), {0, 6, 7, 8}},
    {ProbeTypesOf({4, 5, 6}), {0, 6, kNone, kNone}},
    {ProbeTypesOf({7}), {0, 7, 9, 11}},
    {ProbeTypesOf({8}), {0, 8, 9, 11}},
    {ProbeTypesOf({11}), {0, 9, 10, 11}},
    {{}, {0, kNone, kNone, kNone}},
});

// Slot 10 has a view for probe type 11 ahead of the general one. It shows the flow without
// decimals, up to the same 250.
constexpr auto kDyk2Views = std::to_array<SlotView>({
    Co2View(0, "Cr", "CO2 Ref.", 0),
    SlotView{2, "E", "Evap", 2, 100},
    SlotView{5, "DykT", "Dyk Temp", 1, 50},
    SlotView{6, "PAR", "PAR", 2, 3000},
    SlotView{7, "mbI", "mb In", 2, 50},
    SlotView{8, "Tl", "Leaf Temp.", 2, 50},
    SlotView{9, "mbO", "mb Out", 2, 50},
    // Records of the WID-7's probe 11 in a Log list the flow as that probe does.
    SlotView{10, "V", "Flow", 0, 250, 0, ProbeTypesOf({11})},
    SlotView{10, "V", "Flow", 2, 250},
    SlotView{11, "GS", "GS", 2, 1000},
    SlotView{14, "ATMP", "ATMP", 0, 1000},
});
// Traces Evap, GS, mb In and mb Out: the only default trace set here without slot 0.
constexpr auto kDyk2Traces = std::to_array<TraceDefault>({{{}, {2, 11, 7, 9}}});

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
// All four probe layouts share kWid7Fields. The transfer layouts start with 'R' and the log
// layouts with 'M', which take the whole line as the body. The DYK-2's layouts differ from the
// WID-7's only in ProbeRules.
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

// The WID-7 picks its default traces by probe type in both directions and keeps graph variables
// per probe. Its error codes are the battery set, while the other five models use the common set.
InstrumentProfile Wid7() {
    InstrumentProfile p;
    p.slotMap = &kWid7SlotMap;
    p.liveSlotMap = &kWid7SlotMap;
    p.slotViews = kWid7Views;
    p.defaultTraces = kWid7Traces;
    p.probeTracesInTransfer = true;
    p.probeTracesInLog = true;
    p.id = kWid7;
    p.name = "WID-7";
    p.errorCodes = kBatteryErrorCodes;
    p.graphOptions = kWid7Options;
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

// The DYK-2 borrows the WID-7's slot map and field table. With otherProbesModel set to the WID-7,
// LabelInstrument shows transfer records from any probe but the porometer with the WID-7's views.
// fencedBlockModel and fenceMarker tie the marked blocks of a DYK-2 transfer to the WID-7.
InstrumentProfile Dyk2() {
    InstrumentProfile p;
    p.slotMap = &kWid7SlotMap;
    p.liveSlotMap = &kWid7SlotMap;
    p.slotViews = kDyk2Views;
    p.defaultTraces = kDyk2Traces;
    p.probeTracesInTransfer = true;
    p.foreignProbeLogStatus = "DYK-2 not connected to WID";
    p.id = kDyk2;
    p.name = "DYK-2";
    p.errorCodes = kCommonErrorCodes;
    p.graphOptions = kDyk2Options;
    p.otherProbesModel = kWid7;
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
    // The banner text is the same as the WID-7's, so only the kind tells the two apart when
    // StatusLineText looks for the model of a version line.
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
// The transfer layout takes all but the last field, leaving out ATMP at characters 64 to 67, just
// past the 64-character transfer body. The Log body of 68 characters includes it.
constexpr RecordLayout kVoqTransferLayout{
    ' ',  MissingStart::WrongFormat,
    true, false,
    64,   std::span<const Field>(kVoqFields.data(), kVoqFields.size() - 1)};
constexpr RecordLayout kVoqLogLayout{' ', MissingStart::WrongFormat, false, false, 68, kVoqFields};

InstrumentProfile Voq() {
    InstrumentProfile p;
    p.slotMap = &kVoqSlotMap;
    p.liveSlotMap = &kVoqLiveSlotMap;
    p.slotViews = kVoqViews;
    p.liveSlotViews = kVoqLiveViews;
    p.defaultTraces = kGasExchangeTraces;
    p.id = kVoq;
    p.name = "VOQ";
    p.errorCodes = kCommonErrorCodes;
    p.graphOptions = kKolva3Options;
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
    // Built by hand rather than with MLogFraming. It is CR-terminated like the M framing, but it
    // has its own classifier, takes the first line as a record, and sets no tail limit.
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

constexpr auto kLun3Views = std::to_array<SlotView>({
    SlotView{0, "CO2Z", "CO2 Zero", 0, 65000},
    SlotView{1, "CO2M", "Meas. CO2", 0, 65000},
    Co2View(2, "CO2C", "CO2 Conc.", 0),
    SlotView{3, "ANT", "An. Temp", 1, 60},
    SlotView{4, "mb", "mb", 1, 100},
    SlotView{5, "RHT", "RHT", 2, 100},
    SlotView{6, "mv1", "mVolt 1", 0, 10000},
    SlotView{7, "mv2", "mVolt 2", 0, 10000},
    SlotView{8, "mv3", "mVolt 3", 0, 10000},
    SlotView{9, "mv4", "mVolt 4", 0, 10000},
    SlotView{10, "mv5", "mVolt 5", 0, 10000},
    SlotView{14, "ATMP", "ATMP", 0, 1000},
});
constexpr auto kLun3Traces = std::to_array<TraceDefault>({{{}, {2, 4, 1, 0}}});

// The LUN-3 only logs, so it has no transfer layout or framing, and it hides the record counter.
// Its log lines end at CRLF, unlike the CR of the other log framings.
InstrumentProfile Lun3() {
    InstrumentProfile p;
    p.slotMap = &kLun3SlotMap;
    p.liveSlotMap = &kLun3SlotMap;
    p.slotViews = kLun3Views;
    p.defaultTraces = kLun3Traces;
    p.showsRecordCounter = false;
    p.id = kLun3;
    p.name = "LUN-3";
    p.errorCodes = kCommonErrorCodes;
    p.graphOptions = kLun3Options;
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

// The order here is the order of the returned vector. Each call builds new profiles, while the
// tables they point at are shared.
std::vector<InstrumentProfile> BuiltInProfiles() {
    return {Kolva3(), Mab6(), Wid7(), Voq(), Lun3(), Dyk2()};
}

}  // namespace harvold
