/*
 * These tests cover the instrument registry. Each built-in profile must pass ProfileProblem and be
 * registered under its own id, in id order. ProfileProblem must name the one inconsistency when a
 * single fact of a valid profile is broken. RegisterProfile must refuse ids that are taken, leave
 * a gap or fall outside a bit mask. Broken profiles are made by copying a built-in profile and
 * changing one member or pointing it at a local table, so each case reaches only one check. The
 * registry is shared by all tests, so the refused registrations at the end must leave the model
 * count as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "instrument/instrument_registry.h"

namespace harvold {
namespace {

TEST(InstrumentProfile, BuiltInsAreConsistentAndRegisteredInIdOrder) {
    const std::vector<InstrumentProfile> builtIns = BuiltInProfiles();
    // BuiltInProfiles holds one profile per model in kAllInstruments order, so the index i and the
    // id must agree.
    ASSERT_EQ(builtIns.size(), kAllInstruments.size());
    for (size_t i = 0; i < builtIns.size(); ++i) {
        const InstrumentProfile& profile = builtIns[i];
        EXPECT_EQ(profile.id, kAllInstruments[i]);
        // An empty string from ProfileProblem means the profile passed every check.
        EXPECT_EQ(ProfileProblem(profile), "");
        // ProfileOf returns the registry's own entry, not an element of the vector above.
        const InstrumentProfile* registered = ProfileOf(profile.id);
        ASSERT_NE(registered, nullptr);
        EXPECT_EQ(registered->name, profile.name);
        // The registry stamps the framings with the model they belong to.
        if (registered->transferFraming) {
            EXPECT_EQ(registered->transferFraming->instrument, profile.id);
        }
        if (registered->logFraming) {
            EXPECT_EQ(registered->logFraming->instrument, profile.id);
        }
    }
    EXPECT_EQ(RegisteredModels(),
              std::vector<InstrumentType>(kAllInstruments.begin(), kAllInstruments.end()));
    // Neither the no-instrument id nor the first unused id, 6, has a profile.
    EXPECT_EQ(ProfileOf(kNoInstrument), nullptr);
    EXPECT_EQ(ProfileOf(static_cast<InstrumentType>(6)), nullptr);
}

// Each case breaks one fact of a consistent profile; the check must name it.
TEST(InstrumentProfile, InconsistentProfilesAreRefused) {
    // The first two numbers are the slot and the field. Field 19 is one past the 19 WID-7 log
    // fields, so reading it overruns the record.
    const SlotRule beyondRecord[] = {{0, 19, -1.0, 1.0}};
    const SlotMap readsBeyond{ConnectionMode::Transfer, kCountedHeader, false, beyondRecord};
    const SlotRule noSuchSlot[] = {{16, 6, -1.0, 1.0}};
    const SlotMap fillsNoSlot{ConnectionMode::Transfer, kCountedHeader, false, noSuchSlot};
    // The field spans 0 to 70, but the layout is given 60, so the field lies outside the body.
    const Field outsideBody[] = {{0, 70}};
    const RecordLayout tooShort{'M', MissingStart::WholeLineIsBody, false, false, 60, outsideBody};
    // An empty axis would scale the chart by a division by zero.
    const SlotView flatAxis[] = {{0, "Cr", "CO2 Ref.", 0, 100, 0}, {1, "T", "Temp", 2, 5, 5}};
    // Slot 16 stands for a slot the display lacks, and the cases below expect it refused wherever
    // a slot is named.
    const SlotView offDisplay[] = {{16, "X", "X", 0, 100}};
    // A probe record whose Input B (field 10) ends before the decimal the
    // probe rules put after position 32.
    const InstrumentProfile wid7 = BuiltInProfiles()[ToInt(kWid7)];
    // Only field 10 differs from the built-in layout, so the probe decimal check is the only one
    // this layout can fail.
    std::array<Field, kProbeRecordFields> inputBCut{};
    std::copy(wid7.logLayout->fields.begin(), wid7.logLayout->fields.end(), inputBCut.begin());
    inputBCut[10] = {30, 32};
    RecordLayout probeDecimalOutside = *wid7.logLayout;
    probeDecimalOutside.fields = inputBCut;
    // The DYK-2 log layout refuses other probes' records. Placed in the WID-7 profile, which names
    // no model for those records, it must be flagged.
    const RecordLayout* porometerLog = BuiltInProfiles()[ToInt(kDyk2)].logLayout;
    // This default trace names slot 16 in its second position and leaves the rest as kNoTraceSlot.
    const TraceDefault offDisplayTrace[] = {{{}, {0, 16, kNoTraceSlot, kNoTraceSlot}}};

    struct Case {
        const char* what;
        // breakIt changes a copy of the valid WID-7 profile in place.
        std::function<void(InstrumentProfile&)> breakIt;
        const char* expected;
    };
    const Case cases[] = {
        {"column line misses a field",
         [](InstrumentProfile& p) { p.logColumns = ";Plot\tRecNo\r\n"; },
         "log column line does not name its 19 fields"},
        {"framing starts records otherwise than the layout",
         [](InstrumentProfile& p) { p.transferFraming->recordStart = 'M'; },
         "transfer framing and layout start records differently"},
        {"layout has other fields than the traits count",
         [](InstrumentProfile& p) { p.traits.logFields = 18; },
         "log column line does not name its 18 fields"},
        {"a field outside the body",
         [&](InstrumentProfile& p) {
             // The one-field layout needs the field count and the column line cut to one as well,
             // so that only the body check fails.
             p.logLayout = &tooShort;
             p.traits.logFields = 1;
             p.logColumns = ";Plot\r\n";
         },
         "log layout lies outside the body"},
        {"a slot read beyond the record", [&](InstrumentProfile& p) { p.slotMap = &readsBeyond; },
         "slot map fills slot 0 from field 19 of 19"},
        {"a slot the display does not have",
         [&](InstrumentProfile& p) { p.liveSlotMap = &fillsNoSlot; }, "slot map fills slot 16"},
        {"log tail cuts a record short", [](InstrumentProfile& p) { p.logFraming->tailLimit = 40; },
         "log framing cuts a record line short"},
        {"no direction", [](InstrumentProfile& p) { p.transfer = p.log = false; },
         "has no direction"},
        {"a slot shown on an empty axis", [&](InstrumentProfile& p) { p.slotViews = flatAxis; },
         "scales slot 1 to an empty axis (5..5)"},
        {"a slot shown that the display lacks",
         [&](InstrumentProfile& p) { p.slotViews = offDisplay; },
         "shows slot 16, which the display lacks"},
        {"a probe decimal outside its field",
         [&](InstrumentProfile& p) { p.logLayout = &probeDecimalOutside; },
         "log layout puts a probe decimal outside its field"},
        {"porometer records refused with no model named for the others",
         [&](InstrumentProfile& p) { p.logLayout = porometerLog; },
         "log layout refuses other probes' records but names no model"},
        {"a Graph Options box for a slot the display lacks",
         [](InstrumentProfile& p) { p.graphOptions.boxSlots[3] = 16; },
         "Graph Options box for slot 16"},
        {"a Log's slot on an empty axis", [&](InstrumentProfile& p) { p.liveSlotViews = flatAxis; },
         "scales slot 1 to an empty axis (5..5)"},
        {"a default trace the display lacks",
         [&](InstrumentProfile& p) { p.defaultTraces = offDisplayTrace; },
         "draws slot 16 by default"},
        {"other probes shown as another model without a porometer",
         [](InstrumentProfile& p) { p.otherProbesModel = kDyk2; }, "has no porometer"},
        {"record errors read from the probe slot",
         [](InstrumentProfile& p) { p.showsRecordErrors = true; }, "reads record errors"},
        // Its capture-all logs would hold blocks its files are refused for.
        {"diagnostics logged without blocks",
         [](InstrumentProfile& p) { p.diagnosticsBlocks = false; },
         "logs diagnostics lines but has no diagnostics blocks"},
        {"an alternate column line of two lines",
         [](InstrumentProfile& p) { p.alternateColumns = ";Day\r\n;Month\r\n"; },
         "alternate column line is not one ';' line"},
        {"a fenced model whose records are never fenced",
         [](InstrumentProfile& p) {
             // A fenced model and a marker are set, but WID-7 records are never fenced, so the
             // three settings disagree.
             p.fencedBlockModel = kWid7;
             p.fenceMarker = ";WID7Data=";
         },
         "fenced model, its fence marker and its fenced records do not go together"},
    };
    // Each case starts from a fresh copy of the built-in WID-7 profile, so one case's change never
    // carries into the next.
    for (const Case& c : cases) {
        InstrumentProfile profile = BuiltInProfiles()[ToInt(kWid7)];
        c.breakIt(profile);
        const std::string problem = ProfileProblem(profile);
        // The message only has to contain the expected phrase; on failure the case description and
        // the full message are printed.
        EXPECT_NE(problem.find(c.expected), std::string::npos) << c.what << ": " << problem;
        // Every message must begin by naming the profile's id and model.
        EXPECT_EQ(problem.rfind("Instrument 2 (WID-7) ", 0), 0u) << problem;
    }
    // KOLVA-3 records carry no probe, so asking for probe traces in transfer must be refused.
    InstrumentProfile probeless = BuiltInProfiles()[ToInt(kKolva3)];
    probeless.probeTracesInTransfer = true;
    EXPECT_NE(ProfileProblem(probeless).find("has probe rules for records without a probe"),
              std::string::npos);
    // The DYK-2 writes its fences with one marker; another would not read back.
    for (const std::string_view marker : {";WID7Data", ";Diagnostics=", ""}) {
        // Each marker tried differs from the one the DYK-2 writes, so the problem must mention the
        // fence.
        InstrumentProfile profile = BuiltInProfiles()[ToInt(kDyk2)];
        profile.fenceMarker = marker;
        EXPECT_NE(ProfileProblem(profile).find("fence"), std::string::npos) << marker;
    }
}

TEST(InstrumentProfile, RegistrationKeepsIdsListPositions) {
    InstrumentProfile profile = BuiltInProfiles()[ToInt(kWid7)];
    // Registering the WID-7 profile again fails because its id already has a profile.
    EXPECT_EQ(RegisterProfile(profile), "id 2 is taken by WID-7");
    profile.id = static_cast<InstrumentType>(9);
    // Six ids are taken, so the next one must be 6. Any other id, here 9, would break the match
    // between an id and its list position.
    EXPECT_EQ(RegisterProfile(profile), "id 9 leaves a gap; the next free id is 6");
    // Sets of models are bit masks, so an id must fit one.
    for (const int id : {-1, 32, 255}) {
        profile.id = static_cast<InstrumentType>(id);
        // -1, 32 and 255 all fall outside the 32 bit positions of a mask.
        EXPECT_NE(RegisterProfile(profile).find("is outside 0..31"), std::string::npos) << id;
    }
    // Records of other probes cannot be shown as a model not registered.
    profile = BuiltInProfiles()[ToInt(kDyk2)];
    // Id 6 is the next free one, so the unregistered model 7 is the only thing left to refuse.
    profile.id = static_cast<InstrumentType>(6);
    profile.otherProbesModel = static_cast<InstrumentType>(7);
    EXPECT_NE(RegisterProfile(profile).find("as instrument 7, which is not registered"),
              std::string::npos);
    // None of the refused registrations added a model.
    EXPECT_EQ(RegisteredModels().size(), kAllInstruments.size());
}

}  // namespace
}  // namespace harvold
