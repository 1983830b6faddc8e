/*
 * Tests IniFile parsing and lookup, edits that keep the rest of the text in place, refusal of what
 * cannot be written back, and Load and Save against real files. The file cases cover symlinks,
 * unwritable paths, content that is not text and a missing file. In every expected text here,
 * Serialize writes CRLF line ends.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "support/text_files.h"

namespace harvold {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;
using test::WriteFile;

using test::TempDir;

// Each value sits in a one-key section. The default is 1000, so it shows only where the key is
// absent or empty.
TEST(IniFileTest, ReadsIntegersAsThePrivateProfileFunctionsDo) {
    struct Case {
        const char* value;  // nullptr: key absent
        int expected;
    };
    // Surrounding spaces and one pair of quotes are dropped, and digits are read up to the first
    // non-digit. Text with no leading digits gives 0, not the default. Hex is not recognised, and
    // out-of-range values clamp to INT_MAX or INT_MIN.
    const Case cases[] = {
        {nullptr, 1000},
        {"", 1000},
        {"7", 7},
        {" 7 ", 7},
        {"12abc", 12},
        {"abc", 0},
        {"x12", 0},
        {"+5", 5},
        {"-5", -5},
        {"-", 0},
        {"\"8\"", 8},
        {"'9'", 9},
        {"0x10", 0},
        {"007", 7},
        {"4294967297", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string("[Sec]\r\n") + (c.value ? std::string("Key=") + c.value + "\r\n" : "");
        EXPECT_EQ(IniFile::Parse(text).GetInt("Sec", "Key", 1000), c.expected)
            << (c.value ? c.value : "(absent)");
    }
}

TEST(IniFileTest, MatchesNamesWithoutCaseAndTakesTheFirstOccurrence) {
    const IniFile ini = IniFile::Parse(
        "Stray=1\n"
        "[harvold]\n"
        "  ComPort  =  3  \n"
        "COMPORT=4\n"
        "; Comment=9\n"
        "[broken\n"
        "NoEquals\n"
        "=5\n"
        "[HARVOLD]\n"
        "Interval=77\n"
        "[ Spaced ]\r\n"
        "Key=\"  padded \"\r\n");
    // Section and key names match without regard to case, and the first ComPort wins, giving 3 and
    // not 4. Spaces around the key and the value are trimmed.
    EXPECT_EQ(ini.GetInt("HARVOLD", "comport", 0), 3);
    // The later [HARVOLD] header matches the first without regard to case. Lookups reach only the
    // first, so the Interval under the later one is never seen.
    EXPECT_FALSE(ini.HasKey("HARVOLD", "Interval"));  // in the second, shadowed section
    EXPECT_FALSE(ini.HasKey("HARVOLD", "; Comment"));
    EXPECT_FALSE(ini.HasKey("HARVOLD", "Stray"));
    // The quotes keep the inner spaces and are themselves removed.
    EXPECT_EQ(ini.GetString("spaced", "KEY", "-"), "  padded ");
    EXPECT_EQ(ini.GetString("Spaced", "Other", "dflt"), "dflt");
    const std::vector<std::pair<std::string, std::string>> expected = {{"ComPort", "3"},
                                                                       {"COMPORT", "4"}};
    // Entries lists each key in its own spelling and order, duplicates included.
    EXPECT_EQ(ini.Entries("Harvold"), expected);
}

TEST(IniFileTest, EditsKeepEverythingElseInPlace) {
    IniFile ini = IniFile::Parse(
        "; written by hand\n"
        "[PORTS]\n"
        "Com1 = /dev/ttyUSB0\n"
        "\n"
        "[HARVOLD]\n"
        "ComPort=2\n"
        "Extra=keep me\n"
        "\n"
        "[Other]\n"
        "A=1");
    EXPECT_FALSE(ini.Modified());
    // An existing key keeps its place and spelling. A new key goes after the section's last entry
    // and before its blank line. A new section is appended after a blank line.
    ini.SetInt("harvold", "comport", 5);  // existing key: same place, its own spelling
    ini.SetInt("HARVOLD", "Interval", 60);
    ini.SetString("New", "Key", "v");
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.Serialize(),
              "; written by hand\r\n"
              "[PORTS]\r\n"
              "Com1 = /dev/ttyUSB0\r\n"
              "\r\n"
              "[HARVOLD]\r\n"
              "ComPort=5\r\n"
              "Extra=keep me\r\n"
              "Interval=60\r\n"
              "\r\n"
              "[Other]\r\n"
              "A=1\r\n"
              "\r\n"
              "[New]\r\n"
              "Key=v\r\n");
}

TEST(IniFileTest, EmptyingASectionKeepsItsHeaderAndTheOtherSections) {
    IniFile ini = IniFile::Parse(
        "[HARVOLD]\r\nFerquency=30\r\n; note\r\nComPort=2\r\n\r\n[PORTS]\r\nCom2=/dev/ttyS1\r\n");
    // Removes the section's keys and its comment but keeps the header and the blank line before
    // the next section. Later keys are added right after the header.
    ini.EmptySection("harvold");
    EXPECT_TRUE(ini.HasSection("HARVOLD"));
    EXPECT_FALSE(ini.SectionHasKeys("HARVOLD"));
    ini.SetInt("HARVOLD", "LastInstrument", 2);
    ini.SetInt("HARVOLD", "ComPort", 1);
    EXPECT_EQ(ini.Serialize(),
              "[HARVOLD]\r\nLastInstrument=2\r\nComPort=1\r\n\r\n[PORTS]\r\nCom2=/dev/ttyS1\r\n");

    // Emptying an already empty section or a missing one does not mark the file modified and does
    // not create the missing section.
    IniFile unchanged = IniFile::Parse("[A]\r\n\r\n");
    unchanged.EmptySection("A");
    unchanged.EmptySection("Missing");
    EXPECT_FALSE(unchanged.Modified());
    EXPECT_FALSE(unchanged.HasSection("Missing"));
}

TEST(IniFileTest, RefusesWhatCannotBeOneLineAndQuotesWhatWouldNotReadBack) {
    IniFile ini;
    // Each setter returns false for a line break in the value, a key holding '=', starting with
    // ';' or with a space, or a section name that is empty or holds ']'. A refused set leaves the
    // file unmodified.
    EXPECT_FALSE(ini.SetString("S", "Key", "two\r\nlines"));
    EXPECT_FALSE(ini.SetString("S", "K=ey", "v"));
    EXPECT_FALSE(ini.SetString("S", ";Key", "v"));
    EXPECT_FALSE(ini.SetString("S", " Key", "v"));
    EXPECT_FALSE(ini.SetString("S]", "Key", "v"));
    EXPECT_FALSE(ini.SetString("", "Key", "v"));
    EXPECT_FALSE(ini.Modified());

    // Values with edge spaces, quotes, '=' or ';', and the empty value must each read back
    // unchanged after Serialize and Parse.
    for (const std::string value : {" lead", "trail ", "\"quoted\"", "'x'", "\"", "a=b;c", ""}) {
        ASSERT_TRUE(ini.SetString("S", "Key", value));
        EXPECT_EQ(IniFile::Parse(ini.Serialize()).GetString("S", "Key", "-"), value) << value;
    }
}

TEST(IniFileTest, SaveReplacesTheFileAndKeepsItsMode) {
    TempDir dir;
    const fs::path path = dir.File("Harvold.ini");
    WriteFile(path, "[PORTS]\nCom1=/dev/ttyUSB0\n");
    ::chmod(path.c_str(), 0640);

    IniFile ini = IniFile::Load(path.string());
    EXPECT_EQ(ini.LoadSource(), IniFile::Source::Read);
    // SaveIfModified returns true without writing when nothing changed, so the file keeps its LF
    // line ends.
    EXPECT_TRUE(ini.SaveIfModified());
    EXPECT_EQ(ReadFile(path), "[PORTS]\nCom1=/dev/ttyUSB0\n");  // nothing changed, nothing written

    ini.SetInt("HARVOLD", "ComPort", 3);
    ASSERT_TRUE(ini.Save());
    EXPECT_FALSE(ini.Modified());
    // Save writes the serialized text and keeps mode 0640. The directory listing shows no extra
    // file left beside it.
    EXPECT_EQ(ReadFile(path), "[PORTS]\r\nCom1=/dev/ttyUSB0\r\n\r\n[HARVOLD]\r\nComPort=3\r\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Harvold.ini"});
}

TEST(IniFileTest, SaveThroughASymlinkReplacesItsTarget) {
    TempDir dir;
    const fs::path real = dir.File("real.ini");
    const fs::path link = dir.File("Harvold.ini");
    WriteFile(real, "[A]\r\nK=1\r\n");
    fs::create_symlink(real, link);
    // Save follows the link: the link stays a link, and its target gets the new text.
    IniFile ini = IniFile::Load(link.string());
    ini.SetInt("A", "K", 2);
    ASSERT_TRUE(ini.Save());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "[A]\r\nK=2\r\n");
}

TEST(IniFileTest, SaveFailsQuietlyWhereTheFileCannotBeWritten) {
    TempDir dir;
    WriteFile(dir.File("plain"), "not a directory");
    fs::create_directory(dir.File("Harvold.ini"));
    const fs::path paths[] = {
        dir.File("missing/Harvold.ini"),
        dir.File("plain/Harvold.ini"),
        dir.File("Harvold.ini"),  // a directory where the file should be
        "",
    };
    // The failing paths are a missing parent, a parent that is a plain file, a directory in the
    // file's place, and the empty path. Each Save fails, and the object stays modified with its
    // value. The checks after the loop show nothing on disk was created or changed.
    for (const fs::path& path : paths) {
        IniFile ini = IniFile::Load(path.string());
        ini.SetInt("HARVOLD", "ComPort", 1);
        EXPECT_FALSE(ini.Save()) << path;
        EXPECT_TRUE(ini.Modified()) << path;
        EXPECT_EQ(ini.GetInt("HARVOLD", "ComPort", 0), 1);
    }
    EXPECT_FALSE(fs::exists(dir.File("missing")));
    EXPECT_EQ(ReadFile(dir.File("plain")), "not a directory");
    EXPECT_TRUE(fs::is_directory(dir.File("Harvold.ini")));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Harvold.ini", "plain"}));
}

TEST(IniFileTest, GarbageReadsAsEmptyAndIsKeptAsideOnSave) {
    // Control bytes, a 100000-byte line, and three million line ends each make Load report NotText
    // and read as empty.
    const std::string garbage[] = {
        "[HARVOLD]\r\nComPort=3\r\n" + std::string("\0\x01\x02", 3),
        "[HARVOLD]\r\nComPort=3\r\n" + std::string(100000, 'x'),
        "[HARVOLD]\r\nComPort=3\r\n" + std::string(3000000, '\n'),
    };
    for (const std::string& text : garbage) {
        TempDir dir;
        const fs::path path = dir.File("Harvold.ini");
        WriteFile(path, text);
        IniFile ini = IniFile::Load(path.string());
        EXPECT_EQ(ini.LoadSource(), IniFile::Source::NotText);
        EXPECT_FALSE(ini.HasSection("HARVOLD"));
        ini.SetInt("HARVOLD", "ComPort", 1);
        // The new file holds only the new text, and the unreadable content is kept unchanged in a
        // .bad file beside it.
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(ReadFile(path), "[HARVOLD]\r\nComPort=1\r\n");
        EXPECT_EQ(ReadFile(dir.File("Harvold.ini.bad")), text);
    }
}

TEST(IniFileTest, MissingFileIsCreatedOnSave) {
    TempDir dir;
    const fs::path path = dir.File("Harvold.ini");
    // A missing file loads empty and is reported Missing. The first Save creates it, and loading
    // it again reproduces exactly the text written.
    IniFile ini = IniFile::Load(path.string());
    EXPECT_EQ(ini.LoadSource(), IniFile::Source::Missing);
    EXPECT_EQ(ini.Serialize(), "");
    ini.SetInt("HARVOLD", "ComPort", 1);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadFile(path), "[HARVOLD]\r\nComPort=1\r\n");
    const IniFile reread = IniFile::Load(path.string());
    EXPECT_EQ(reread.Serialize(), ReadFile(path));
}

}  // namespace
}  // namespace harvold
