/*
 * Tests the preferences dialog's logic without a window: number-field bounds, which logging
 * controls an instrument enables, the serial-port chooser and its messages, instrument switching,
 * dirty tracking and saving. The fixture builds fake /dev and /sys trees in a temporary directory
 * and passes them as SystemRoots, so port discovery reads only what a test places there. Open()
 * hands the logic nothing but the settings file's path. The logic then reads that file itself, as
 * the values written with WriteIni show. Stored() reloads the file apart from any logic object, so
 * a test sees what a Cancel at that moment would leave on disk.
 */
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

// Marker for an unused graph-variable slot, used in the expected GraphVariables below.
constexpr int kNone = PreferenceSettings::kNoVariable;

class PreferencesLogicTest : public ::testing::Test {
  protected:
    // The dev and sys directories must exist before tests create nodes and sysfs entries under
    // them.
    void SetUp() override {
        dir_ = temp_.Path();
        std::filesystem::create_directories(dir_ + "/dev");
        std::filesystem::create_directories(dir_ + "/sys");
        roots_.dev = dir_ + "/dev";
        roots_.sys = dir_ + "/sys";
    }

    // Tests that never call WriteIni open the logic on a file that does not exist yet.
    std::string IniPath() const { return dir_ + "/Harvold.ini"; }

    // Binary mode keeps the CRLF line ends exactly as the test writes them.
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

// Each message is a title, a CRLF and the range, and these ranges are the ones CommitNumber
// enforces in the test below.
TEST(NumberFieldTest, MessagesCarryTheBounds) {
    EXPECT_EQ(NumberFieldMessage(NumberField::Interval),
              "Interval Error\r\nInterval must be between 2 and 32000.");
    EXPECT_EQ(NumberFieldMessage(NumberField::Frequency),
              "Frequency Error\r\nFrequency must be between 2 and 32000.");
    EXPECT_EQ(NumberFieldMessage(NumberField::RecordsPerBlock),
              "Recording Blocks Error\r\nNumber of records per block must be between 1 and 1000.");
}

// The four flags depend on both the instrument and the recording-blocks switch. KOLVA-3 enables
// none. WID-7 enables the first two, and the last two only when blocks are on. An instrument
// number outside the known ones enables none.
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
        // The streamed instrument number and flag identify the failing case.
        EXPECT_EQ(LoggingControlsFor(c.instrument, c.blocks), c.expected)
            << ToInt(c.instrument) << " " << c.blocks;
    }
}

// A present port with a description shows path, separator and description, and one without a
// description shows the bare path. An absent port shows "not present" in place of the description.
TEST(PortChoiceTest, TextsAndProblemsNameThePath) {
    EXPECT_EQ(PortItemText("/dev/ttyUSB0", "USB serial, FTDI", true),
              "/dev/ttyUSB0 \xE2\x80\x94 USB serial, FTDI");
    EXPECT_EQ(PortItemText("/dev/pts/4", "", true), "/dev/pts/4");
    EXPECT_EQ(PortItemText("/dev/ttyUSB0", "", false), "/dev/ttyUSB0 \xE2\x80\x94 not present");
    EXPECT_EQ(PreferencesTitle(kVoq), "Preferences for VOQ");

    const test::TempDir temp;
    const std::string file = temp.Path() + "/plain";
    // A regular file, used to show that a path which exists but is not a character device is
    // refused.
    std::ofstream(file).put('\n');
    EXPECT_EQ(PortPathProblem(""), "No serial port is chosen.");
    EXPECT_EQ(
        PortPathProblem(temp.Path() + "/ttyUSB7"),
        "There is no serial device at " + temp.Path() + "/ttyUSB7: No such file or directory");
    EXPECT_EQ(PortPathProblem(file), file + " is no serial device: it is not a character device.");
    // /dev/null is a character device, so no problem is reported.
    EXPECT_EQ(PortPathProblem("/dev/null"), std::nullopt);
}

// Each case checks acceptance and what the field shows afterwards. An accepted text is shown as
// its parsed integer, and a rejected one leaves the earlier text. "99999999999" does not fit an
// int and is refused rather than wrapped.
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
        // A fresh logic per case, so an earlier accepted value cannot become the "before" text of
        // a later case.
        PreferencesLogic logic = Open();
        const std::string before = logic.NumberText(c.field);
        EXPECT_EQ(logic.CommitNumber(c.field, c.text), c.accepted) << c.text;
        if (c.accepted) {
            // Stream extraction skips leading blanks, so " 45" is expected back as "45".
            std::istringstream expected(c.text);
            int value = 0;
            expected >> value;
            EXPECT_EQ(logic.NumberText(c.field), std::to_string(value)) << c.text;
        } else {
            EXPECT_EQ(logic.NumberText(c.field), before) << c.text;
        }
    }
}

// CommitNumbers checks fields in the order given and returns the first it rejects. Fields accepted
// before that one are kept: the second call fails on RecordsPerBlock yet stores interval 30 and
// frequency 10.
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

// Selecting another instrument first writes the shown instrument's settings, including the
// uncommitted-to-disk interval 90, then loads the new instrument. VOQ has no section in the file,
// so it gets the values expected here.
TEST_F(PreferencesLogicTest, SwitchingInstrumentSavesTheOneShownBefore) {
    WriteIni(
        "[HARVOLD]\r\nLastInstrument=2\r\n[WID-7]\r\nIRGARange=3\r\nSetProbe=1\r\n"
        "PlotSpan=2\r\n[WID-7_Var1]\r\nGraphVar0=0\r\nGraphVar1=7\r\nGraphVar2=1000\r\n"
        "GraphVar3=1000\r\n");
    PreferencesLogic logic = Open();
    EXPECT_EQ(logic.Title(), "Preferences for WID-7");
    ASSERT_TRUE(logic.CommitNumber(NumberField::Interval, "90"));

    // SelectInstrument takes the instrument's integer number, not the enum.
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
    // SetProbe=1 selects the [WID-7_Var1] section, and GraphVar2 and GraphVar3 stored as 1000 read
    // back as kNone.
    EXPECT_EQ(stored.graphVar, (GraphVariables{0, 7, kNone, kNone}));
}

// The probe number read from the instrument's own section picks the variables section: SetProbe=3
// leads to [WID-7_Var3].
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

// Setting a value equal to the current one leaves dirty false. With no file, separator index 0 and
// the two switches off are therefore the starting values. Save clears dirty again.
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

    // Graph options are edited on a copy and applied as a whole.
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

// The chooser offers the stable name first, with the adapter's maker and
// product (and not its kernel name again), then adapters without one, then the UARTs that answer;
// the stored path heads the list when nothing is behind it. The choice is stored as the device of
// the settings' COM number, where the command-line program finds it.
TEST_F(PreferencesLogicTest, ChooserListsPresentDevicesAndPinsTheChoice) {
    namespace fs = std::filesystem;
    // Nodes under dev are plain files, enough for listing. ttyS1 gets no driver link and no type
    // file, and it is missing from the expected list.
    for (const char* node : {"ttyUSB0", "ttyACM0", "ttyS0", "ttyS1"}) {
        std::ofstream(dir_ + "/dev/" + node).put('\n');
        fs::create_directories(dir_ + "/sys/class/tty/" + std::string(node) + "/device");
    }
    const std::string usb = dir_ + "/sys/class/tty/ttyUSB0/device/";
    // Vendor and product ids, maker and product name appear in that order in the by-id entry's
    // text.
    for (const auto& [name, value] : {std::pair{"idVendor", "0403"},
                                      {"idProduct", "6001"},
                                      {"manufacturer", "FTDI"},
                                      {"product", "FT232R USB UART"}}) {
        std::ofstream(usb + name) << value << "\n";
    }
    fs::create_directories(dir_ + "/sys/bus/serial8250");
    // The driver link's target name becomes the description "Serial port, serial8250".
    fs::create_directory_symlink(dir_ + "/sys/bus/serial8250",
                                 dir_ + "/sys/class/tty/ttyS0/device/driver");
    std::ofstream(dir_ + "/sys/class/tty/ttyS0/type") << "4\n";
    fs::create_directories(dir_ + "/dev/serial/by-id");
    const std::string byId = dir_ + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50-if00-port0";
    // A relative link, as in the real by-id directory, resolving to dev/ttyUSB0. The chooser lists
    // this stable name and not ttyUSB0 itself.
    fs::create_symlink("../../ttyUSB0", byId);
    const std::string gone = dir_ + "/dev/ttyUSB5";
    // ComPort=2 selects Com2, whose device is missing and so heads the list marked not present.
    const std::string ports = "[PORTS]\r\nCom1=/dev/ttyS9\r\nCom2=" + gone + "\r\n";
    WriteIni("[HARVOLD]\r\nComPort=2\r\n\r\n" + ports);

    PreferencesLogic logic = Open();
    EXPECT_EQ(logic.PortPath(), gone);
    std::vector<std::string> texts;
    for (const PortChoice& choice : logic.Ports()) {
        texts.push_back(choice.text);
    }
    const std::string dash = " \xE2\x80\x94 ";
    EXPECT_EQ(texts, (std::vector<std::string>{
                         gone + dash + "not present",
                         byId + dash + "USB serial, 0403:6001 FTDI FT232R USB UART",
                         dir_ + "/dev/ttyACM0" + dash + "USB serial",
                         dir_ + "/dev/ttyS0" + dash + "Serial port, serial8250",
                     }));

    logic.SetPortPath(byId);
    EXPECT_TRUE(logic.dirty());
    ASSERT_TRUE(logic.Save());
    const IniFile ini = IniFile::Load(IniPath());
    // Saving replaces only the device of the settings' own COM number: ComPort stays 2 and Com1
    // keeps its path.
    EXPECT_EQ(ini.GetInt("HARVOLD", "ComPort", 0), 2);
    EXPECT_EQ(ini.GetString("PORTS", "Com1", ""), "/dev/ttyS9");
    EXPECT_EQ(PortDevicePath(2, ReadPinnedPorts(ini), roots_), byId);
    EXPECT_EQ(Open().PortPath(), byId);
}

// The directory of the settings path does not exist, so every write fails. SelectInstrument
// reports the failed save of the previous instrument but still switches in memory.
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

// Only focus moving to an ordinary control triggers an immediate check; moving to Cancel or OK
// does not. While a validation is marked in progress, nothing triggers one.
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
