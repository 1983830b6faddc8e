/*
 * Checks that the review reader takes graph options and the export seed year from an INI settings
 * file without ever writing to it. ReviewGraphSettings reads the section named for the instrument
 * passed in and falls back to per-instrument defaults. ReviewSeedYear maps the EXPORT SeedYear
 * value to a constant.
 */
#include "review/review_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/paths.h"
#include "instrument/variable_catalogue.h"
#include "review_test_util.h"
#include "support/temp_dir.h"

namespace harvold {
namespace {

using test::TempDir;

using test::ReadFile;
using test::WriteFile;

// WID-7 is set up with its own choices; the LUN-3 is the instrument selected.
constexpr const char* kSettings =
    "[HARVOLD]\r\nLastInstrument=4\r\n"
    "[WID-7]\r\nIRGARange=3\r\nPlotSpan=2\r\nSetProbe=1\r\n"
    "[WID-7_Var1]\r\nGraphVar0=2\r\nGraphVar1=5\r\nGraphVar2=1000\r\nGraphVar3=1000\r\n"
    "[EXPORT]\r\nSeedYear=0\r\n";

TEST(ReviewSettingsTest, PlotOptionsAreThoseOfTheFilesInstrument) {
    TempDir dir;
    const std::string ini = dir.File("Harvold.ini");
    WriteFile(ini, kSettings);

    // The instrument argument, not LastInstrument, picks the section read here.
    const GraphSettings wid = ReviewGraphSettings(ini, kWid7);
    EXPECT_EQ(wid.analyserRange, 3);
    EXPECT_EQ(wid.probe, 1);
    // The four traces come from the [WID-7_Var1] section, GraphVar0 to GraphVar3 in order.
    EXPECT_EQ(wid.graphVar, (std::array<int, 4>{2, 5, 1000, 1000}));

    // No section for the instrument: its defaults, and the file stays as it was.
    const struct {
        InstrumentType instrument;
        int probe;
    } defaults[] = {{kMab6, 0}, {kDyk2, 7}};
    for (const auto& c : defaults) {
        SCOPED_TRACE(ToInt(c.instrument));
        const GraphSettings graph = ReviewGraphSettings(ini, c.instrument);
        // The default range is 1 for every instrument, while the default probe differs by
        // instrument.
        EXPECT_EQ(graph.analyserRange, 1);
        EXPECT_EQ(graph.probe, c.probe);
        EXPECT_EQ(graph.graphVar, VariableCatalogue::DefaultTraces(c.instrument, 0));
    }
    // The whole text, CRLF endings included, must match, so defaults are never written back.
    EXPECT_EQ(ReadFile(ini), kSettings);

    // Without a settings file nothing is created.
    const std::string none = dir.File("none.ini");
    EXPECT_EQ(ReviewGraphSettings(none, kWid7).graphVar,
              VariableCatalogue::DefaultTraces(kWid7, 0));
    EXPECT_FALSE(FileExists(none, false));
}

TEST(ReviewSettingsTest, YearFollowsTheExportSetting) {
    TempDir dir;
    const std::string ini = dir.File("Harvold.ini");
    const struct {
        const char* exportSection;
        int seedYear;
    } cases[] = {
        {"SeedYear=0\r\n", kSeedYearPc},
        {"SeedYear=2\r\n", kSeedYearNone},
        {"SeedYear=9\r\n", kSeedYearFile},
        {"", kSeedYearFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exportSection);
        // An empty case leaves the EXPORT section with no SeedYear key at all.
        const std::string text = std::string("[HARVOLD]\r\n[EXPORT]\r\n") + c.exportSection;
        WriteFile(ini, text);
        // Value 9 and a missing key both give kSeedYearFile, as does a missing file below.
        EXPECT_EQ(ReviewSeedYear(ini), c.seedYear);
        EXPECT_EQ(ReadFile(ini), text);
    }
    EXPECT_EQ(ReviewSeedYear(dir.File("none.ini")), kSeedYearFile);
}

}  // namespace
}  // namespace harvold
