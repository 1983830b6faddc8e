#include "settings/preferences_logic.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ini_file.h"
#include "support/temp_dir.h"

namespace harvold {
namespace {

constexpr int kNone = PreferenceSettings::kNoVariable;

class PreferencesLogicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = temp_.Path();
        std::filesystem::create_directories(dir_ + "/dev");
        std::filesystem::create_directories(dir_ + "/sys");
        roots_.dev = dir_ + "/dev";
        roots_.sys = dir_ + "/sys";
    }

    std::string IniPath() const { return dir_ + "/Harvold.ini"; }

    void WriteIni(const std::string& text) const {
        std::ofstream(IniPath(), std::ios::binary) << text;
    }

    PreferenceSettings Stored() const {
        PreferenceSettings settings;
        settings.LoadPreferences(IniPath());
        return settings;
    }

    PreferencesLogic Open() const {
        PreferenceSettings settings;
        settings.iniPath = IniPath();
        return PreferencesLogic(settings, roots_);
    }

    test::TempDir temp_;
    std::string dir_;
    SystemRoots roots_;
};

TEST(NumberFieldTest, MessagesCarryTheBounds) {
    EXPECT_EQ(NumberFieldMessage(NumberField::Interval),
              "Interval Error\r\nInterval must be between 2 and 32000.");
    EXPECT_EQ(NumberFieldMessage(NumberField::Frequency),
              "Frequency Error\r\nFrequency must be between 2 and 32000.");
    EXPECT_EQ(NumberFieldMessage(NumberField::RecordsPerBlock),
              "Recording Blocks Error\r\nNumber of records per block must be between 1 and 1000.");
}

TEST(LoggingControlsTest, FollowInstrumentAndRecordingBlocks) {
    struct Case {
        InstrumentType instrument;
        bool blocks;
        LoggingControls expected;
    };
    const Case cases[] = {
        {kKolva3, false, {false, false, false, false}},
        {kKolva3, true, {false, false, false, false}},
        {kWid7, false, {true, true, false, false}},
        {kWid7, true, {true, true, true, true}},
        {kLun3, true, {true, true, true, true}},
        {static_cast<InstrumentType>(9), true, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoggingControlsFor(c.instrument, c.blocks), c.expected)
            << ToInt(c.instrument) << " " << c.blocks;
    }
}

TEST(ComPortTextTest, NamesDeviceAndDescriptionWhenKnown) {
    EXPECT_EQ(ComPortItemText(1, "/dev/ttyUSB0", "FTDI FT232R"),
              "Com 1 \xE2\x80\x94 /dev/ttyUSB0, FTDI FT232R");
    EXPECT_EQ(ComPortItemText(3, "/dev/ttyS0", ""), "Com 3 \xE2\x80\x94 /dev/ttyS0");
    EXPECT_EQ(ComPortItemText(9, "", ""), "Com 9 \xE2\x80\x94 no device");
    EXPECT_EQ(PreferencesTitle(kVoq), "Preferences for VOQ");
}

TEST_F(PreferencesLogicTest, NumberFieldsAcceptOnlyWholeNumbersInRange) {
    struct Case {
        NumberField field;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {NumberField::Interval, "1", false},          {NumberField::Interval, "2", true},
        {NumberField::Interval, "32000", true},       {NumberField::Interval, "32001", false},
        {NumberField::Interval, "", false},           {NumberField::Interval, "12x", false},
        {NumberField::Interval, " 45", true},         {NumberField::Interval, "99999999999", false},
        {NumberField::Frequency, "1", false},         {NumberField::Frequency, "32000", true},
        {NumberField::RecordsPerBlock, "0", false},   {NumberField::RecordsPerBlock, "1", true},
        {NumberField::RecordsPerBlock, "1000", true}, {NumberField::RecordsPerBlock, "1001", false},
    };
    for (const Case& c : cases) {
        PreferencesLogic logic = Open();
        const std::string before = logic.NumberText(c.field);
        EXPECT_EQ(logic.CommitNumber(c.field, c.text), c.accepted) << c.text;
        if (c.accepted) {
            std::istringstream expected(c.text);
            int value = 0;
            expected >> value;
            EXPECT_EQ(logic.NumberText(c.field), std::to_string(value)) << c.text;
        } else {
            EXPECT_EQ(logic.NumberText(c.field), before) << c.text;
        }
    }
}

TEST_F(PreferencesLogicTest, OkChecksEditableFieldsInOrderAndSkipsDisabledOnes) {
    WriteIni("[HARVOLD]\r\nLastInstrument=2\r\nRecordingBlocks=1\r\nNumPerBlock=5000\r\n");
    PreferencesLogic wid = Open();
    EXPECT_EQ(wid.CommitNumbers({{NumberField::Interval, "1"},
                                 {NumberField::Frequency, "1"},
                                 {NumberField::RecordsPerBlock, "5000"}}),
              NumberField::Interval);
    EXPECT_EQ(wid.CommitNumbers({{NumberField::Interval, "30"},
                                 {NumberField::Frequency, "10"},
                                 {NumberField::RecordsPerBlock, "5000"}}),
              NumberField::RecordsPerBlock);
    EXPECT_EQ(wid.settings().interval, 30);
    EXPECT_EQ(wid.settings().frequency, 10);

    // The file's 5000 records per block is out of the dialog's range, but with blocks off
    // the field cannot be edited and must not keep OK from closing the dialog.
    wid.SetRecordingBlocks(false);
    EXPECT_EQ(wid.CommitNumbers({{NumberField::Interval, "30"},
                                 {NumberField::Frequency, "10"},
                                 {NumberField::RecordsPerBlock, "5000"}}),
              std::nullopt);
    EXPECT_EQ(wid.settings().recordsPerBlock, 5000);
}

TEST_F(PreferencesLogicTest, SwitchingInstrumentSavesTheOneShownBefore) {
    WriteIni(
        "[HARVOLD]\r\nLastInstrument=2\r\n[WID-7]\r\nIRGARange=3\r\nSetProbe=1\r\n"
        "PlotSpan=2\r\n[WID-7_Var1]\r\nGraphVar0=0\r\nGraphVar1=7\r\nGraphVar2=1000\r\n"
        "GraphVar3=1000\r\n");
    PreferencesLogic logic = Open();
    EXPECT_EQ(logic.Title(), "Preferences for WID-7");
    ASSERT_TRUE(logic.CommitNumber(NumberField::Interval, "90"));

    logic.SelectInstrument(ToInt(kVoq));
    EXPECT_EQ(logic.Title(), "Preferences for VOQ");
    EXPECT_TRUE(logic.dirty());
    EXPECT_EQ(logic.settings().graphVar, (GraphVariables{0, 2, 11, 12}));
    EXPECT_EQ(logic.settings().analyserRange, 1);
    EXPECT_EQ(logic.Controls(), (LoggingControls{true, true, false, false}));

    // Cancel without saving: the WID-7 values stand as they were before the switch.
    const PreferenceSettings stored = Stored();
    EXPECT_EQ(stored.instrument, kWid7);
    EXPECT_EQ(stored.interval, 90);
    EXPECT_EQ(stored.analyserRange, 3);
    EXPECT_EQ(stored.probe, 1);
    EXPECT_EQ(stored.graphVar, (GraphVariables{0, 7, kNone, kNone}));
}

TEST_F(PreferencesLogicTest, SwitchingToAKnownInstrumentReadsItsProbesVariables) {
    WriteIni(
        "[HARVOLD]\r\nLastInstrument=0\r\n[WID-7]\r\nIRGARange=4\r\nSetProbe=3\r\n"
        "PlotSpan=1\r\n[WID-7_Var3]\r\nGraphVar0=0\r\nGraphVar1=6\r\nGraphVar2=8\r\n"
        "GraphVar3=1000\r\n");
    PreferencesLogic logic = Open();
    EXPECT_EQ(logic.Controls(), LoggingControls{});
    logic.SelectInstrument(ToInt(kWid7));
    EXPECT_EQ(logic.settings().probe, 3);
    EXPECT_EQ(logic.settings().analyserRange, 4);
    EXPECT_EQ(logic.settings().plotSpan, 1);
    EXPECT_EQ(logic.settings().graphVar, (GraphVariables{0, 6, 8, kNone}));

    // Choosing the instrument already shown saves and changes nothing else.
    logic.SelectInstrument(ToInt(kWid7));
    EXPECT_EQ(Stored().instrument, kWid7);
}

TEST_F(PreferencesLogicTest, SimpleChoicesSetDirtyOnlyWhenTheyChangeSomething) {
    PreferencesLogic logic = Open();
    EXPECT_FALSE(logic.dirty());
    logic.SelectDecimalSeparator(0);
    logic.SetSaveOrgFile(false);
    logic.SetRecordingBlocks(false);
    EXPECT_FALSE(logic.dirty());
    logic.SelectDecimalSeparator(1);
    EXPECT_EQ(logic.settings().decimalChar, ',');
    EXPECT_TRUE(logic.dirty());

    GraphOptions edited = logic.GraphOptionsToEdit();
    edited.graphVar = {2, 0, kNone, kNone};
    edited.plotSpan = 3;
    logic.ApplyGraphOptions(edited);
    ASSERT_TRUE(logic.Save());
    EXPECT_FALSE(logic.dirty());
    const PreferenceSettings stored = Stored();
    EXPECT_EQ(stored.decimalSepIndex, 1);
    EXPECT_EQ(stored.graphVar, (GraphVariables{2, 0, kNone, kNone}));
    EXPECT_EQ(stored.plotSpan, 3);
}

TEST_F(PreferencesLogicTest, ChoosingAComPortPinsItsDeviceOnSave) {
    // An adapter without a stable name takes the first free number; Com 4 is pinned.
    std::filesystem::create_directories(dir_ + "/sys/class/tty/ttyUSB3");
    const std::string adapter = dir_ + "/dev/ttyUSB3";
    const std::string pinned = dir_ + "/dev/ttyFAKE7";
    std::ofstream(adapter).put('\n');
    std::ofstream(pinned).put('\n');
    WriteIni("[PORTS]\r\nCom4=" + pinned + "\r\n");

    PreferencesLogic logic = Open();
    ASSERT_EQ(logic.ComPorts().size(), 9u);
    EXPECT_EQ(logic.ComPorts()[0].text, "Com 1 \xE2\x80\x94 " + adapter + ", USB serial");
    EXPECT_EQ(logic.ComPorts()[1].text, "Com 2 \xE2\x80\x94 no device");
    EXPECT_EQ(logic.ComPorts()[3].text, "Com 4 \xE2\x80\x94 " + pinned);

    logic.SelectComPort(0);
    EXPECT_EQ(logic.settings().comPort, 1);
    EXPECT_EQ(logic.ComPortSelection(), 0);
    ASSERT_TRUE(logic.Save());
    const IniFile ini = IniFile::Load(IniPath());
    EXPECT_EQ(ini.GetInt("HARVOLD", "ComPort", 0), 1);
    EXPECT_EQ(ini.GetString("PORTS", "Com1", ""), adapter);
    EXPECT_EQ(ini.GetString("PORTS", "Com4", ""), pinned);
}

TEST_F(PreferencesLogicTest, AFailedSaveIsReported) {
    PreferenceSettings settings;
    settings.iniPath = dir_ + "/missing/Harvold.ini";
    PreferencesLogic logic(settings, roots_);
    EXPECT_FALSE(logic.Save());
    EXPECT_FALSE(logic.SelectInstrument(ToInt(kMab6)));
    EXPECT_EQ(logic.settings().instrument, kMab6);
    EXPECT_EQ(SettingsNotSavedMessage(settings.iniPath),
              "Unable to save the settings to\r\n'" + settings.iniPath + "'");
}

TEST_F(PreferencesLogicTest, OnlyLeavingToAnotherControlChecksAtOnce) {
    PreferencesLogic logic = Open();
    EXPECT_TRUE(logic.CheckOnFocusLoss(FocusTarget::Other));
    EXPECT_FALSE(logic.CheckOnFocusLoss(FocusTarget::CancelButton));
    EXPECT_FALSE(logic.CheckOnFocusLoss(FocusTarget::OkButton));
    logic.SetValidating(true);
    EXPECT_FALSE(logic.CheckOnFocusLoss(FocusTarget::Other));
}

}  // namespace
}  // namespace harvold
