/*
 * Tests where the settings file lives and how its directory is made. An explicit path wins. Next
 * comes the program's own directory, if it exists and is a build tree (holding CMakeCache.txt) or
 * already holds Harvold.ini. Otherwise the settings go under an absolute XDG config home, then
 * under HOME/.config, and with neither, back to the program's directory. The fixture builds one
 * directory of each kind in a temporary root.
 */
#include "settings/settings_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace harvold {
namespace {

namespace fs = std::filesystem;

class SettingsLocationTest : public ::testing::Test {
  protected:
    // "build" is marked as a build tree by its CMakeCache.txt, and "portable" by an existing
    // settings file.
    void SetUp() override {
        root_ = temp_.Path();
        fs::create_directory(root_ / "bin");
        fs::create_directory(root_ / "build");
        std::ofstream(root_ / "build" / "CMakeCache.txt") << "# build tree\n";
        fs::create_directory(root_ / "portable");
        std::ofstream(root_ / "portable" / "Harvold.ini") << "[HARVOLD]\r\n";
    }
    test::TempDir temp_;
    fs::path root_;
};

TEST_F(SettingsLocationTest, ChoosesOverrideThenBesideTheProgramThenConfigDirectory) {
    // "bin" is writable but neither a build tree nor holding a settings file,
    // like /usr/bin for root: an installed program never writes there.
    const std::string bin = (root_ / "bin").string();
    const std::string build = (root_ / "build").string();
    const std::string portable = (root_ / "portable").string();
    // Tests run as root, for whom every directory is writable: a directory that
    // does not exist stands for one the user may not write.
    const std::string unwritable = (root_ / "gone").string();
    struct Case {
        SettingsLocationInputs inputs;
        std::string expected;
    };
    // A trailing slash on the XDG directory adds no empty path part, and a relative XDG directory
    // is ignored. With no XDG directory and no home, the program's directory is used even though
    // it does not exist.
    const Case cases[] = {
        {{bin, "/etc/other.ini", "/xdg", "/home/u"}, "/etc/other.ini"},
        {{bin, "", "/xdg", "/home/u"}, "/xdg/harvold/Harvold.ini"},
        {{bin, "", "", "/home/u"}, "/home/u/.config/harvold/Harvold.ini"},
        {{build, "", "/xdg", "/home/u"}, build + "/Harvold.ini"},
        {{portable, "", "/xdg", "/home/u"}, portable + "/Harvold.ini"},
        {{unwritable, "", "/xdg", "/home/u"}, "/xdg/harvold/Harvold.ini"},
        {{unwritable, "", "/xdg/", "/home/u"}, "/xdg/harvold/Harvold.ini"},
        {{unwritable, "", "relative/xdg", "/home/u"}, "/home/u/.config/harvold/Harvold.ini"},
        {{unwritable, "", "", "/home/u"}, "/home/u/.config/harvold/Harvold.ini"},
        {{"", "", "", "/home/u"}, "/home/u/.config/harvold/Harvold.ini"},
        {{unwritable, "", "", ""}, unwritable + "/Harvold.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSettingsPath(c.inputs), c.expected)
            << c.inputs.executableDirectory << " | " << c.inputs.xdgConfigHome;
    }
}

// Making a directory that already exists succeeds. A path through a regular file and an empty path
// both fail.
TEST_F(SettingsLocationTest, MakesMissingDirectoriesButNotThroughAFile) {
    const fs::path nested = root_ / "config" / "harvold";
    EXPECT_TRUE(MakeDirectories(nested.string()));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(MakeDirectories(nested.string()));
    EXPECT_FALSE(MakeDirectories((root_ / "portable" / "Harvold.ini" / "sub").string()));
    EXPECT_FALSE(MakeDirectories(""));
}

TEST_F(SettingsLocationTest, EnvironmentOverrideIsHonoured) {
    // The earlier value is kept so the variable can be restored and later tests see the
    // environment unchanged.
    const char* old = std::getenv("HARVOLD_INI");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("HARVOLD_INI", "/tmp/elsewhere/Harvold.ini", 1);
    EXPECT_EQ(SettingsPath(), "/tmp/elsewhere/Harvold.ini");
    if (old != nullptr) {
        ::setenv("HARVOLD_INI", saved.c_str(), 1);
    } else {
        ::unsetenv("HARVOLD_INI");
    }
}

}  // namespace
}  // namespace harvold
