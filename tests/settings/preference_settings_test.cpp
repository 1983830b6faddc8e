/*
 * Covers PreferenceSettings, which keeps its values in an INI file. LoadPreferences reads
 * [HARVOLD], the current instrument's section and its variable section (one per probe on the
 * WID-7), replaces missing or out-of-range values and writes the result back right away.
 * SavePreferences writes the current fields and leaves sections it does not own as they were. The
 * fixture gives every test its own temporary file; Write and Read handle raw bytes and Ini parses
 * the file. kFreshFile is the exact output for the KOLVA-3 and also the starting point for edited
 * files.
 */
#include "settings/preference_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/ini_file.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

namespace harvold {
namespace {

namespace fs = std::filesystem;

// What one load writes into an empty file for the KOLVA-3.
constexpr const char* kFreshFile =
    "[HARVOLD]\r\n"
    "LastInstrument=0\r\n"
    "SaveOrgFile=0\r\n"
    "ComPort=1\r\n"
    "DecimalSep=0\r\n"
    "Interval=60\r\n"
    "Frequency=60\r\n"
    "RecordingBlocks=0\r\n"
    "NumPerBlock=10\r\n"
    "\r\n"
    "[KOLVA-3]\r\n"
    "IRGARange=1\r\n"
    "PlotSpan=0\r\n"
    "SetProbe=0\r\n"
    "\r\n"
    "[KOLVA-3_Var]\r\n"
    "GraphVar0=0\r\n"
    "GraphVar1=2\r\n"
    "GraphVar2=11\r\n"
    "GraphVar3=12\r\n";

class PreferenceSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = temp_.Path();
        path_ = (dir_ / "Harvold.ini").string();
    }

    // Binary mode stops the stream from translating line endings, so the \r\n sequences reach the
    // file exactly as written.
    void Write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
    std::string Read() const { return test::ReadFile(path_); }
    IniFile Ini() const { return IniFile::Load(path_); }

    test::TempDir temp_;
    fs::path dir_;
    std::string path_;
};

TEST_F(PreferenceSettingsTest, EmptyMissingOrGarbageFileGetsTheReplacementValues) {
    // The three inputs are no file, an empty file, and twelve bytes of binary garbage ahead of a
    // header; all three must end as exactly kFreshFile.
    const std::optional<std::string> contents[] = {
        std::nullopt,
        "",
        std::string("\0\xff\x01[HARVOLD]", 12),
    };
    for (const auto& content : contents) {
        // Removing the file first lets the missing-file case run after the others and starts each
        // case clean.
        fs::remove(path_);
        if (content) {
            Write(*content);
        }
        PreferenceSettings settings;
        EXPECT_EQ(settings.LoadPreferences(path_), 1);
        EXPECT_EQ(Read(), kFreshFile);
        EXPECT_FALSE(settings.dirty);
        EXPECT_EQ(settings.iniPath, path_);
        EXPECT_EQ(settings.comPort, 1);
        EXPECT_EQ(settings.interval, 60);
        EXPECT_EQ(settings.frequency, 60);
        EXPECT_EQ(settings.recordsPerBlock, 10);
        // DecimalSep=0 maps to '.' for decimalChar.
        EXPECT_EQ(settings.decimalChar, '.');
        EXPECT_EQ(settings.graphVar, (GraphVariables{0, 2, 11, 12}));
    }
}

// An instrument set before a first load is kept and recorded as LastInstrument. Only its sections
// are created, and the WID-7 stores variables per probe, starting with WID-7_Var0.
TEST_F(PreferenceSettingsTest, FirstRunKeepsTheInstrumentPickedBeforeTheLoad) {
    PreferenceSettings settings;
    settings.instrument = kWid7;
    settings.LoadPreferences(path_);
    const IniFile ini = Ini();
    EXPECT_EQ(ini.GetInt("HARVOLD", "LastInstrument", -1), ToInt(kWid7));
    EXPECT_TRUE(ini.SectionHasKeys("WID-7"));
    EXPECT_FALSE(ini.HasSection("KOLVA-3"));
    const std::vector<std::pair<std::string, std::string>> probe0 = {
        {"GraphVar0", "0"}, {"GraphVar1", "2"}, {"GraphVar2", "6"}, {"GraphVar3", "7"}};
    EXPECT_EQ(ini.Entries("WID-7_Var0"), probe0);
}

TEST_F(PreferenceSettingsTest, OutOfRangeValuesAreReplacedAndWrittenBack) {
    struct Case {
        const char* section;
        const char* key;
        const char* stored;
        int PreferenceSettings::*field;
        int expected;
        const char* written;  // the key's text in the file after the load
        bool dirty;
    };
    using P = PreferenceSettings;
    // Each case changes one key of kFreshFile. A rejected number, including one past int range, is
    // replaced, written back and leaves dirty true. The non-numeric SaveOrgFile=yes reads as 0 yet
    // stays in the file with dirty false.
    const Case cases[] = {
        {"HARVOLD", "ComPort", "0", &P::comPort, 1, "1", true},
        {"HARVOLD", "ComPort", "10", &P::comPort, 1, "1", true},
        {"HARVOLD", "ComPort", "-1", &P::comPort, 1, "1", true},
        {"HARVOLD", "ComPort", "4294967297", &P::comPort, 1, "1", true},
        {"HARVOLD", "ComPort", "9", &P::comPort, 9, "9", false},
        {"HARVOLD", "SaveOrgFile", "yes", &P::saveOrgFile, 0, "yes", false},
        {"HARVOLD", "SaveOrgFile", "2", &P::saveOrgFile, 0, "0", true},
        {"HARVOLD", "DecimalSep", "1", &P::decimalSepIndex, 1, "1", false},
        {"HARVOLD", "Interval", "1", &P::interval, 60, "60", true},
        {"HARVOLD", "Interval", "32000", &P::interval, 32000, "32000", false},
        {"HARVOLD", "NumPerBlock", "0", &P::recordsPerBlock, 10, "10", true},
        {"HARVOLD", "NumPerBlock", "5000", &P::recordsPerBlock, 5000, "5000", false},
        {"HARVOLD", "RecordingBlocks", "1", &P::recordingBlocks, 1, "1", false},
        {"KOLVA-3", "IRGARange", "6", &P::analyserRange, 1, "1", true},
        {"KOLVA-3", "SetProbe", "12", &P::probe, 0, "0", true},
        {"KOLVA-3", "PlotSpan", "4", &P::plotSpan, 4, "4", false},
        {"KOLVA-3", "PlotSpan", "5", &P::plotSpan, 0, "0", true},
    };
    for (const Case& c : cases) {
        IniFile ini = IniFile::Parse(kFreshFile);
        ini.SetString(c.section, c.key, c.stored);
        Write(ini.Serialize());
        PreferenceSettings settings;
        settings.LoadPreferences(path_);
        const std::string label = std::string(c.key) + "=" + c.stored;
        // The pointer-to-member picks which field the case checks.
        EXPECT_EQ(settings.*c.field, c.expected) << label;
        EXPECT_EQ(Ini().GetString(c.section, c.key, "(missing)"), c.written) << label;
        EXPECT_EQ(settings.dirty, c.dirty) << label;
    }
}

// The last instrument must name a registered model; any other number reads
// as the default and is written back.
TEST_F(PreferenceSettingsTest, LastInstrumentNamesARegisteredModel) {
    const struct {
        const char* stored;
        InstrumentType expected;
        int written;
    } cases[] = {{"5", kDyk2, 5}, {"6", kKolva3, 0}, {"-1", kKolva3, 0}, {"x", kKolva3, 0}};
    for (const auto& c : cases) {
        IniFile ini = IniFile::Parse(kFreshFile);
        ini.SetString("HARVOLD", "LastInstrument", c.stored);
        Write(ini.Serialize());
        PreferenceSettings settings;
        settings.LoadPreferences(path_);
        EXPECT_EQ(settings.instrument, c.expected) << c.stored;
        EXPECT_EQ(Ini().GetInt("HARVOLD", "LastInstrument", -1), c.written) << c.stored;
    }
}

TEST_F(PreferenceSettingsTest, GraphVariablesMustNameASlotAndOnlyLaterTracesMayBeEmpty) {
    struct Case {
        const char* stored[4];
        GraphVariables expected;
    };
    // Slots 0 to 15 and 1000 are kept, except in the first entry, where 1000 falls back to 0. In
    // later entries a rejected value, an empty text included, becomes 1000, while "x" in the first
    // entry becomes 0. The corrected values are also checked in the file.
    const Case cases[] = {
        {{"1000", "1000", "1000", "1000"}, {0, 1000, 1000, 1000}},
        {{"15", "0", "3", "1000"}, {15, 0, 3, 1000}},
        {{"16", "999", "-1", "1001"}, {0, 1000, 1000, 1000}},
        {{"x", "", "7", "7"}, {0, 1000, 7, 7}},
    };
    for (const Case& c : cases) {
        IniFile ini = IniFile::Parse(kFreshFile);
        for (int i = 0; i < 4; ++i) {
            ini.SetString("KOLVA-3_Var", "GraphVar" + std::to_string(i), c.stored[i]);
        }
        Write(ini.Serialize());
        PreferenceSettings settings;
        settings.LoadPreferences(path_);
        EXPECT_EQ(settings.graphVar, c.expected) << c.stored[0];
        const IniFile after = Ini();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(after.GetInt("KOLVA-3_Var", "GraphVar" + std::to_string(i), -1),
                      c.expected[static_cast<size_t>(i)]);
        }
    }
}

TEST_F(PreferenceSettingsTest, MisspeltFrequencyIsCarriedOverAndDroppedOnSave) {
    struct Case {
        const char* misspelt;  // nullptr: absent
        int expected;
        bool dirty;
    };
    // Only the misspelt key Ferquency is stored. Its valid value 30 is carried over without dirty,
    // while "1" or an absent key gives 60 with dirty set.
    const Case cases[] = {{"30", 30, false}, {"1", 60, true}, {nullptr, 60, true}};
    for (const Case& c : cases) {
        IniFile ini = IniFile::Parse(kFreshFile);
        // Emptying [HARVOLD] and restoring the other keys with valid values leaves Frequency as
        // the only key missing.
        ini.EmptySection("HARVOLD");
        for (const char* key : {"LastInstrument", "SaveOrgFile", "DecimalSep", "RecordingBlocks"}) {
            ini.SetInt("HARVOLD", key, 0);
        }
        ini.SetInt("HARVOLD", "ComPort", 1);
        ini.SetInt("HARVOLD", "Interval", 60);
        ini.SetInt("HARVOLD", "NumPerBlock", 10);
        if (c.misspelt != nullptr) {
            ini.SetString("HARVOLD", "Ferquency", c.misspelt);
        }
        Write(ini.Serialize());

        PreferenceSettings settings;
        settings.LoadPreferences(path_);
        EXPECT_EQ(settings.frequency, c.expected);
        EXPECT_EQ(settings.dirty, c.dirty);
        // In every case the load writes the correctly spelt Frequency, and the save then removes
        // the misspelt key.
        EXPECT_EQ(Ini().GetInt("HARVOLD", "Frequency", -1), c.expected);
        settings.SavePreferences();
        EXPECT_FALSE(Ini().HasKey("HARVOLD", "Ferquency"));
        EXPECT_EQ(Ini().GetInt("HARVOLD", "Frequency", -1), c.expected);
    }
}

TEST_F(PreferenceSettingsTest, SectionsOfOtherPartsSurviveLoadsAndSaves) {
    const std::string foreign =
        "[PORTS]\r\nCom1=/dev/serial/by-id/usb-adapter\r\n\r\n"
        "[EXPORT]\r\nDateTime=12\r\nSeedYear=1\r\n\r\n";
    IniFile ini = IniFile::Parse(foreign + kFreshFile);
    // ComPort=0 is rejected, so the load must rewrite the file. The comparison below shows that
    // the foreign sections and the section order survive it.
    ini.SetInt("HARVOLD", "ComPort", 0);
    Write(ini.Serialize());
    PreferenceSettings settings;
    settings.LoadPreferences(path_);
    settings.interval = 120;
    EXPECT_EQ(settings.SavePreferences(), 1);
    std::string expected = foreign + kFreshFile;
    // 11 is the length of "Interval=60", so only that value changes.
    expected.replace(expected.find("Interval=60"), 11, "Interval=120");
    EXPECT_EQ(Read(), expected);
}

TEST_F(PreferenceSettingsTest, EachWid7ProbeTypeKeepsItsOwnVariables) {
    PreferenceSettings settings;
    settings.instrument = kWid7;
    settings.LoadPreferences(path_);
    // Probe 3's variables are written through WriteGraphVariables, and the save records probe 3 as
    // current, so the reload shows them.
    EXPECT_EQ(settings.WriteGraphVariables(3, {0, 6, 7, 8}), 1);
    settings.probe = 3;
    settings.graphVar = {0, 6, 7, 8};
    settings.SavePreferences();

    PreferenceSettings reloaded;
    reloaded.LoadPreferences(path_);
    EXPECT_EQ(reloaded.instrument, kWid7);
    EXPECT_EQ(reloaded.probe, 3);
    EXPECT_EQ(reloaded.graphVar, (GraphVariables{0, 6, 7, 8}));

    const std::string before = Read();
    // Probe 0 returns its first-load defaults {0, 2, 6, 7}. A call on an instrument other than the
    // WID-7 returns 0.
    EXPECT_EQ(reloaded.ReadProbeGraphVariables(5), 0);  // never stored: nothing read, nothing made
    EXPECT_EQ(reloaded.graphVar, (GraphVariables{0, 6, 7, 8}));
    EXPECT_EQ(Read(), before);
    EXPECT_EQ(reloaded.ReadProbeGraphVariables(0), 1);
    EXPECT_EQ(reloaded.graphVar, (GraphVariables{0, 2, 6, 7}));

    PreferenceSettings other;
    other.LoadPreferences(path_);
    other.instrument = kMab6;
    EXPECT_EQ(other.ReadProbeGraphVariables(3), 0);
}

TEST_F(PreferenceSettingsTest, GraphOptionsRunReportsAndSavesChanges) {
    PreferenceSettings settings;
    settings.instrument = kWid7;
    settings.LoadPreferences(path_);
    const std::string saved = Read();

    // A callback given to LoadPreferences receives the loaded GraphOptions. Returning nullopt
    // leaves the file and dirty untouched.
    settings.LoadPreferences(path_, [](PreferenceSettings&, const GraphOptions& current) {
        EXPECT_EQ(current.instrument, kWid7);
        return std::optional<GraphOptions>();
    });
    EXPECT_FALSE(settings.dirty);
    EXPECT_EQ(Read(), saved);

    // The dialog stores the probe type it leaves before the caller saves the new one.
    settings.LoadPreferences(path_, [](PreferenceSettings& store, const GraphOptions& current) {
        store.WriteGraphVariables(current.probe, {0, 2, 1000, 1000});
        GraphOptions edited = current;
        edited.probe = 7;
        edited.graphVar = {0, 7, 9, 11};
        edited.plotSpan = 2;
        return std::optional<GraphOptions>(edited);
    });
    EXPECT_TRUE(settings.dirty);
    const IniFile ini = Ini();
    EXPECT_EQ(ini.GetInt("WID-7", "SetProbe", -1), 7);
    EXPECT_EQ(ini.GetInt("WID-7", "PlotSpan", -1), 2);
    EXPECT_EQ(ini.GetInt("WID-7_Var7", "GraphVar3", -1), 11);
    EXPECT_EQ(ini.GetInt("WID-7_Var0", "GraphVar1", -1), 2);
    EXPECT_EQ(ini.GetInt("WID-7_Var0", "GraphVar2", -1), 1000);
}

TEST_F(PreferenceSettingsTest, UnwritableLocationStillGivesUsableValues) {
    // The parent directory does not exist, so the load still returns 1 with defaults, overwriting
    // comPort=4 with 1. dirty stays set because nothing reached the file, the save returns 0, and
    // no directory is created.
    const std::string path = (dir_ / "missing" / "Harvold.ini").string();
    PreferenceSettings settings;
    settings.comPort = 4;
    EXPECT_EQ(settings.LoadPreferences(path), 1);
    EXPECT_EQ(settings.comPort, 1);
    EXPECT_EQ(settings.graphVar, (GraphVariables{0, 2, 11, 12}));
    EXPECT_TRUE(settings.dirty);  // nothing reached the file
    EXPECT_EQ(settings.SavePreferences(), 0);
    EXPECT_TRUE(settings.dirty);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace harvold
