// The "resume logging" preference: off unless the file says so, and a file
// that never had it stays untouched.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "settings/preference_settings.h"
#include "settings/preferences_logic.h"
#include "support/text_files.h"

namespace harvold {
namespace {

namespace fs = std::filesystem;

// A complete program section without ResumeLogging. Each case appends its line here, at the end of
// the section, before the WID-7 sections.
constexpr const char* kProgramSection =
    "[HARVOLD]\r\nLastInstrument=2\r\nSaveOrgFile=0\r\nComPort=1\r\nDecimalSep=0\r\n"
    "Interval=60\r\nFrequency=60\r\nRecordingBlocks=0\r\nNumPerBlock=10\r\n";
// Graph variables of 1000 stand for unused slots in the file.
constexpr const char* kWid7Sections =
    "\r\n[WID-7]\r\nIRGARange=1\r\nPlotSpan=0\r\nSetProbe=0\r\n\r\n[WID-7_Var0]\r\n"
    "GraphVar0=0\r\nGraphVar1=1000\r\nGraphVar2=1000\r\nGraphVar3=1000\r\n";

class ResumeSettingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the X characters in place, so it needs the writable buffer of a
        // std::string.
        std::string pattern = (fs::temp_directory_path() / "harvold-resume-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        path_ = dir_ + "/Harvold.ini";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps CRLF, so Read can compare bytes exactly with what was written.
    void Write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
    std::string Read() const { return test::ReadFile(path_); }
    PreferenceSettings Load() const {
        PreferenceSettings settings;
        settings.LoadPreferences(path_);
        return settings;
    }

    std::string dir_;
    std::string path_;
};

TEST_F(ResumeSettingTest, ReadFromTheProgramSection) {
    struct Case {
        const char* line;
        int expected;
        bool rewritten;
    };
    // Only 0 and 1 are kept as written. 7 reads as 0 and gets rewritten as 0, while a missing key
    // and "on" read as 0 and leave the file byte for byte as it was.
    const Case cases[] = {
        {"", 0, false},
        {"ResumeLogging=1\r\n", 1, false},
        {"ResumeLogging=0\r\n", 0, false},
        {"ResumeLogging=7\r\n", 0, true},
        {"ResumeLogging=on\r\n", 0, false},  // no leading digit reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string file = std::string(kProgramSection) + c.line + kWid7Sections;
        Write(file);
        const PreferenceSettings settings = Load();
        EXPECT_EQ(settings.resumeLogging, c.expected);
        if (c.rewritten) {
            EXPECT_NE(Read().find("ResumeLogging=0\r\n"), std::string::npos) << Read();
        } else {
            EXPECT_EQ(Read(), file);
        }
    }
}

TEST_F(ResumeSettingTest, PreferencesTurnItOnAndOff) {
    Write(std::string(kProgramSection) + kWid7Sections);
    // The second pass starts from the file the first pass saved, so "off" is tested against a
    // stored 1.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        PreferencesLogic logic(Load());
        // Setting what is stored changes nothing.
        logic.SetResumeLogging(!on);
        EXPECT_FALSE(logic.dirty());
        logic.SetResumeLogging(on);
        EXPECT_TRUE(logic.dirty());
        ASSERT_TRUE(logic.Save());
        EXPECT_EQ(Load().resumeLogging, on ? 1 : 0);
        // Off leaves no trace: the file reads as every older version wrote it.
        EXPECT_EQ(Read().find("ResumeLogging") != std::string::npos, on) << Read();
    }
}

}  // namespace
}  // namespace harvold
