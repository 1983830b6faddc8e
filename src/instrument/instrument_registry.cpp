/*
 * Holds the instrument profiles, checks each one for consistency before it may join, and answers
 * lookups by id. A static Registry, built on first use, starts with the built-in profiles and
 * takes more through RegisterProfile. ProfileProblem checks basic facts first, then the
 * directions, slot maps, slot views, chart rules, Graph Options boxes and file lines, and reports
 * the first problem prefixed with the model's id and name. Accepted profiles live in a deque so
 * the pointers in byId stay valid, and ids must run 0, 1, 2 without gaps so that an id equals its
 * list position.
 */
#include "instrument/instrument_registry.h"

#include <deque>

#include "common/text_format.h"
#include "instrument/record_formats.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

// Every slot index named by a profile must stay below this count.
constexpr int kDisplaySlots = VariableCatalogue::kSlotCount;

// Counts tab-separated columns as one more than the number of tabs. So ";A\tB\tC\r\n" gives 3, and
// an empty line gives 1.
int ColumnCount(std::string_view columnLine) {
    int columns = 1;
    for (const char c : columnLine) {
        columns += c == '\t' ? 1 : 0;
    }
    return columns;
}

// Why one direction of the profile does not hold together; empty when it does.
std::string DirectionProblem(const InstrumentProfile& p, ConnectionMode mode) {
    // Picks the layout, field count and column line of the chosen direction, so the same checks
    // serve both transfer and log.
    const bool transfer = mode == ConnectionMode::Transfer;
    const char* direction = transfer ? "transfer" : "log";
    const RecordLayout* layout = transfer ? p.transferLayout : p.logLayout;
    const int fields = transfer ? p.traits.transferFields : p.traits.logFields;
    const std::string_view columns = transfer ? p.transferColumns : p.logColumns;
    // A direction the model lacks passes only when it also has no column line. Its layout and
    // framing are then not examined.
    if (!(transfer ? p.transfer : p.log)) {
        return columns.empty() ? std::string()
                               : FormatText("has %s columns but no %s", direction, direction);
    }
    // A log whose records are clock-stamped free values needs no layout. Every other direction the
    // model has must have one.
    if (layout == nullptr && !(p.logStampsClock && !transfer)) {
        return FormatText("has no %s record layout", direction);
    }
    // The field count must be positive and equal the column count, so transferFields 12 needs a
    // column line with 11 tabs. The empty test also runs before the front() call below.
    if (fields <= 0 || columns.empty() || ColumnCount(columns) != fields) {
        return FormatText("its %s column line does not name its %d fields", direction, fields);
    }
    if (columns.front() != ';' || columns.substr(columns.size() - 2) != "\r\n") {
        return FormatText("its %s column line is not a ';' line ending in CR LF", direction);
    }
    // Requires the layout's field count to match the traits and every field to lie within the
    // body. Probe rules are allowed only on the probe record shape.
    if (layout != nullptr) {
        if (static_cast<int>(layout->fields.size()) != fields) {
            return FormatText("its %s layout has %zu fields, its traits %d", direction,
                              layout->fields.size(), fields);
        }
        if (!FieldsFit(layout->fields, layout->bodyLength)) {
            return FormatText("a field of its %s layout lies outside the body", direction);
        }
        // Any probe rules require the fixed probe body length, the fixed probe field count, and
        // traits that have a probe.
        if (layout->probeRules != ProbeRules::None &&
            (layout->bodyLength != kProbeRecordBodyLength || fields != kProbeRecordFields ||
             !p.traits.hasProbe)) {
            return FormatText("its %s layout takes probe rules but has no probe layout", direction);
        }
        if (layout->probeRules != ProbeRules::None && !ProbeDecimalsFit(layout->fields)) {
            return FormatText("its %s layout puts a probe decimal outside its field", direction);
        }
        // Dyk2 probe rules refuse other probes' records, so the profile must name the model those
        // records belong to.
        if (layout->probeRules == ProbeRules::Dyk2 && p.otherProbesModel == kNoInstrument) {
            return FormatText(
                "its %s layout refuses other probes' records but names no model "
                "for them",
                direction);
        }
    }
    // A log may be received by the transfer receiver. In that case the transfer framing and
    // transfer layout must agree, even when the log direction is the one being checked.
    const bool transferReceiver = transfer || p.traits.logUsesTransferReceiver;
    if (transferReceiver) {
        if (!p.transferFraming || p.transferLayout == nullptr) {
            return FormatText("has no transfer framing for its %s", direction);
        }
        // Both the framing and the layout must name the same record start character.
        if (p.transferFraming->recordStart != p.transferLayout->start) {
            return "its transfer framing and layout start records differently";
        }
    } else {
        // Otherwise the log needs its own framing, with a non-empty terminator and a record kind.
        if (!p.logFraming || p.logFraming->terminator.empty()) {
            return "has no log framing for its log";
        }
        const LogFraming& framing = *p.logFraming;
        if (!IsRecord(framing.recordKind)) {
            return "its log framing gives no record kind";
        }
        if (layout != nullptr) {
            // A record line is the start character plus the body, so a body of 40 gives 41. A
            // non-zero tailLimit below 41 is refused, and otherRecordLength may not also be 41.
            const size_t line = 1 + static_cast<size_t>(layout->bodyLength);
            if (framing.tailLimit != 0 && framing.tailLimit < line) {
                return "its log framing cuts a record line short";
            }
            if (framing.otherRecordLength == line) {
                return "its log framing gives the record length twice";
            }
            // An MRecord classifier requires a layout whose records start with 'M'.
            if (framing.classifier == LogClassifier::MRecord && layout->start != 'M') {
                return "its log framing takes 'M' records but its layout starts otherwise";
            }
        } else if (framing.classifier != LogClassifier::Lun3) {
            return "its log framing needs a record layout";
        }
    }
    return {};
}

// Why a slot map reads outside its records or fills no slot of the display;
// empty when it does not.
std::string SlotMapProblem(const InstrumentProfile& p, const SlotMap* map) {
    // Both slotMap and liveSlotMap are passed here, so a profile with either one null is refused.
    if (map == nullptr) {
        return "has no slot map";
    }
    // Takes the field count from the direction the map itself names, not from which pointer holds
    // the map.
    const int count =
        map->mode == ConnectionMode::Transfer ? p.traits.transferFields : p.traits.logFields;
    if (count <= 0) {
        return "its slot map reads records of a direction it has none of";
    }
    for (const SlotRule& rule : map->slots) {
        // A slot must lie in 0..kDisplaySlots-1 and a field below the record's count. Field -1
        // from ZeroSlot passes because only the upper bound is tested.
        if (rule.slot < 0 || rule.slot >= kDisplaySlots || rule.field >= count) {
            return FormatText("its slot map fills slot %d from field %d of %d", rule.slot,
                              rule.field, count);
        }
    }
    // Header fields get only the upper check, since -1 marks a field the record lacks.
    for (const int field :
         {map->header.channel, map->header.plot, map->header.recordNo, map->header.day,
          map->header.month, map->header.hour, map->header.minute, map->header.second}) {
        if (field >= count) {
            return FormatText("its slot map reads header field %d of %d", field, count);
        }
    }
    return {};
}

// Why a Graph Options box stands for a slot the display lacks.
std::string GraphOptionsProblem(const InstrumentProfile& p) {
    // Boxes set to kNoBox are skipped, and every other box must name an existing slot.
    for (const int slot : p.graphOptions.boxSlots) {
        if (slot != kNoBox && (slot < 0 || slot >= kDisplaySlots)) {
            return FormatText("has a Graph Options box for slot %d, which the display lacks", slot);
        }
    }
    return {};
}

// Why slot views name a slot the display lacks, an empty axis or a count of
// decimals the value panel cannot show.
std::string SlotViewProblem(std::span<const SlotView> views) {
    // Decimals must be 0 to 9 or exactly kHiddenValue, so a view with 10 decimals is refused.
    constexpr int kMostDecimals = 9;
    for (const SlotView& view : views) {
        if (view.slot < 0 || view.slot >= kDisplaySlots) {
            return FormatText("shows slot %d, which the display lacks", view.slot);
        }
        // The axis is checked only when it does not follow the analyser range. An axisMin of 0
        // with an axisMax of 0 counts as empty and fails.
        if (!view.axisFollowsAnalyserRange && view.axisMax <= view.axisMin) {
            return FormatText("scales slot %d to an empty axis (%d..%d)", view.slot, view.axisMin,
                              view.axisMax);
        }
        if (view.decimals != kHiddenValue && (view.decimals < 0 || view.decimals > kMostDecimals)) {
            return FormatText("shows slot %d with %d decimals", view.slot, view.decimals);
        }
    }
    return {};
}

// Why the chart's rules of the profile would draw what the display lacks.
std::string ChartRuleProblem(const InstrumentProfile& p) {
    // Entries set to kNoTraceSlot are skipped, and any other default trace must name an existing
    // slot.
    for (const TraceDefault& row : p.defaultTraces) {
        for (const int slot : row.slots) {
            if (slot != kNoTraceSlot && (slot < 0 || slot >= kDisplaySlots)) {
                return FormatText("draws slot %d by default, which the display lacks", slot);
            }
        }
    }
    // Other probes' records need a porometer and must point to a different model. Whether that
    // model is registered is checked in Registry::Add.
    if (p.otherProbesModel != kNoInstrument && p.traits.porometerProbe == kNoPorometer) {
        return "shows other probes' records as another model but has no porometer";
    }
    if (p.otherProbesModel == p.id) {
        return "shows other probes' records as itself";
    }
    // Probe traces and a foreign-probe status only make sense when the records carry a probe.
    if ((p.probeTracesInTransfer || p.probeTracesInLog || !p.foreignProbeLogStatus.empty()) &&
        !p.traits.hasProbe) {
        return "has probe rules for records without a probe";
    }
    // Showing record errors and having a probe are mutually exclusive for a profile.
    if (p.showsRecordErrors && p.traits.hasProbe) {
        return "reads record errors from its probe slot";
    }
    return {};
}

// Why the lines the data file reader takes from the profile would not read
// back the model's files; empty when they would.
std::string FileLinesProblem(const InstrumentProfile& p) {
    const std::string_view alternate = p.alternateColumns;
    // The alternate line must be exactly one line: it starts with ';', ends with CR LF, and has no
    // CR or LF before those last two characters.
    if (!alternate.empty() && (alternate.front() != ';' || !alternate.ends_with("\r\n") ||
                               alternate.find_first_of("\r\n") != alternate.size() - 2)) {
        return "its alternate column line is not one ';' line ending in CR LF";
    }
    // The writer fences the records of a transfer layout with probe rules of
    // that kind in these lines.
    const bool writesFences =
        p.transferLayout != nullptr && p.transferLayout->probeRules == ProbeRules::Dyk2;
    // Dyk2 probe rules on the transfer layout, a fenced model and a fence marker must all be
    // present or all be absent.
    if (writesFences != (p.fencedBlockModel != kNoInstrument) ||
        p.fenceMarker.empty() != (p.fencedBlockModel == kNoInstrument)) {
        return "its fenced model, its fence marker and its fenced records do not go together";
    }
    // The marker followed by "Start\r\n" must equal kWid7DataStartLine.
    if (writesFences && std::string(p.fenceMarker) + "Start\r\n" != kWid7DataStartLine) {
        return "its fence marker is not the one its fenced records are written in";
    }
    // The diagnostics ("D") lines of a capture-all log are written in blocks.
    const bool readsDiagnostics =
        p.log && p.logFraming && p.logFraming->classifier == LogClassifier::MRecord &&
        (p.characters.printable || p.characters.always.find('D') != std::string_view::npos ||
         p.characters.logOnly.find('D') != std::string_view::npos);
    // A log with the MRecord classifier whose characters can include 'D' (all printable, or 'D'
    // listed) must declare diagnostics blocks.
    if (readsDiagnostics && !p.diagnosticsBlocks) {
        return "logs diagnostics lines but has no diagnostics blocks";
    }
    return {};
}

// Owns copies of the accepted profiles. byId[i] points to the profile whose id is i.
struct Registry {
    // A deque keeps the profiles where they are as more are added.
    std::deque<InstrumentProfile> profiles;
    // The profiles by id.
    std::vector<const InstrumentProfile*> byId;

    // Adds the built-in profiles in order. A built-in profile that fails the checks is not added,
    // and the problem text is discarded.
    Registry() {
        for (const InstrumentProfile& profile : BuiltInProfiles()) {
            Add(profile);
        }
    }

    // Takes the profile by value so the framing ids can be set on the stored copy.
    std::string Add(InstrumentProfile profile) {
        std::string problem = ProfileProblem(profile);
        if (!problem.empty()) {
            return problem;
        }
        const auto index = static_cast<size_t>(ToInt(profile.id));
        // otherProbesModel must already be registered, so a model that refers to another has to be
        // added after it.
        const int foreign = ToInt(profile.otherProbesModel);
        if (profile.otherProbesModel != kNoInstrument &&
            (foreign < 0 || static_cast<size_t>(foreign) >= byId.size())) {
            return FormatText(
                "Instrument %d (%s) shows other probes' records as instrument %d, "
                "which is not registered",
                ToInt(profile.id), std::string(profile.name).c_str(), foreign);
        }
        // The id must equal the current count. With ids 0..5 registered only 6 is accepted: 5 is
        // already taken and 7 would leave a gap.
        if (index < byId.size()) {
            return FormatText("id %d is taken by %s", ToInt(profile.id),
                              std::string(byId[index]->name).c_str());
        }
        // Ids are list positions, so they follow one another.
        if (index > byId.size()) {
            return FormatText("id %d leaves a gap; the next free id is %zu", ToInt(profile.id),
                              byId.size());
        }
        // Both framings are stamped with the profile's id, replacing whatever id the profile
        // carried.
        if (profile.transferFraming) {
            profile.transferFraming->instrument = profile.id;
        }
        if (profile.logFraming) {
            profile.logFraming->instrument = profile.id;
        }
        // push_back on a deque does not move existing elements, so the earlier pointers in byId
        // stay valid.
        profiles.push_back(profile);
        byId.push_back(&profiles.back());
        return {};
    }
};

// A function-local static, built on first use and then shared by every lookup and registration.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

// Tests the basic facts in order and stops at the first failure. Only when they all pass does it
// run the area checks. A non-empty result is prefixed, as in "Instrument 6 (name) has no
// direction".
std::string ProfileProblem(const InstrumentProfile& p) {
    // Sets of models are kept as 32-bit masks indexed by id.
    constexpr int kLargestId = 31;
    std::string problem;
    if (ToInt(p.id) < 0 || ToInt(p.id) > kLargestId) {
        problem = FormatText("id %d is outside 0..%d", ToInt(p.id), kLargestId);
    } else if (p.name.empty() || p.readyLine.empty()) {
        problem = "has no name or ready line";
    } else if (!p.transfer && !p.log) {
        problem = "has no direction";
    } else if (p.traits.porometerProbe != kNoPorometer && !p.traits.hasProbe) {
        problem = "has porometer records but no probe";
    } else if (p.fencedBlockModel != kNoInstrument && !p.traits.hasProbe) {
        problem = "fences blocks without probe records";
    } else if (p.traits.transferFields > kMostRecordFields ||
               p.traits.logFields > kMostRecordFields) {
        problem = FormatText("has records of more than %d fields", kMostRecordFields);
    } else {
        // Every area check is evaluated when the initializer list is built. Only the earliest
        // non-empty result, in listed order, is kept.
        for (const std::string& found :
             {DirectionProblem(p, ConnectionMode::Transfer),
              DirectionProblem(p, ConnectionMode::Log), SlotMapProblem(p, p.slotMap),
              SlotMapProblem(p, p.liveSlotMap), SlotViewProblem(p.slotViews),
              SlotViewProblem(p.liveSlotViews), ChartRuleProblem(p), GraphOptionsProblem(p),
              FileLinesProblem(p)}) {
            if (problem.empty()) {
                problem = found;
            }
        }
    }
    return problem.empty()
               ? problem
               : FormatText("Instrument %d (%s) ", ToInt(p.id), std::string(p.name).c_str()) +
                     problem;
}

std::string RegisterProfile(const InstrumentProfile& profile) {
    return TheRegistry().Add(profile);
}

// Negative ids and ids past the last registered one give null, so kNoInstrument (-1) has no
// profile.
const InstrumentProfile* ProfileOf(InstrumentType id) {
    const Registry& registry = TheRegistry();
    const auto index = static_cast<size_t>(ToInt(id));
    return ToInt(id) >= 0 && index < registry.byId.size() ? registry.byId[index] : nullptr;
}

// Lists the ids in byId order, which is 0, 1, 2 and onward.
std::vector<InstrumentType> RegisteredModels() {
    std::vector<InstrumentType> models;
    for (const InstrumentProfile* profile : TheRegistry().byId) {
        models.push_back(profile->id);
    }
    return models;
}

bool IsKnownInstrument(InstrumentType id) {
    return ProfileOf(id) != nullptr;
}

// Any int is cast to InstrumentType, and the result is returned only when a profile is registered
// under that id.
std::optional<InstrumentType> InstrumentFromNumber(int number) {
    const auto id = static_cast<InstrumentType>(number);
    return IsKnownInstrument(id) ? std::optional<InstrumentType>(id) : std::nullopt;
}

// Unknown ids get default-constructed traits.
InstrumentTraits TraitsOf(InstrumentType instrument) {
    const InstrumentProfile* profile = ProfileOf(instrument);
    return profile != nullptr ? profile->traits : InstrumentTraits{};
}

}  // namespace harvold
