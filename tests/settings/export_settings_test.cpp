/*
 * Covers loading and saving the export settings kept in the [EXPORT] section of an INI file.
 * LoadExportSettings reads the six keys and replaces missing or rejected values. It writes those
 * replacements back to the file at once, so it can leave dirty false. SaveExportSettings writes
 * every key and clears dirty, while ReadExportSettings is the file-free step beneath the load that
 * records replacements into a second IniFile. Each test builds its file in its own TempDir.
 */
#include "settings/export_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ini_file.h"
#include "export/export_test_util.h"

namespace harvold {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(ExportSettingsTest, DateTimeValues) {
    struct DateTimeCase {
        const char* stored;  // nullptr: key missing
        int value;
    };
    // Values kept as stored are 1, 2, 4, 8, 9, 10, 12 and 16; every other number, an empty or
    // non-numeric text and a value past int range read as 1. Parsing takes a leading number, so
    // "4x" gives 4 and " 12 " gives 12.
    const DateTimeCase cases[] = {
        {nullptr, 1}, {"1", 1},   {"2", 2},  {"4", 4},   {"8", 8},     {"9", 9},
        {"10", 10},   {"12", 12}, {"0", 1},  {"3", 1},   {"5", 1},     {"6", 1},
        {"7", 1},     {"11", 1},  {"13", 1}, {"16", 16}, {"257", 1},   {"264", 1},
        {"-1", 1},    {"abc", 1}, {"", 1},   {"4x", 4},  {" 12 ", 12}, {"99999999999", 1},
    };
    for (const DateTimeCase& c : cases) {
        SCOPED_TRACE(c.stored == nullptr ? "(missing)" : c.stored);
        // A fresh directory per case keeps one case's write-back out of the next case's file.
        TempDir dir;
        ExportSettings settings;
        settings.iniPath = dir.File("Harvold.ini");
        // The missing case still writes the section header, so only the key itself is absent.
        WriteFile(settings.iniPath, c.stored == nullptr
                                        ? std::string("[EXPORT]\r\n")
                                        : "[EXPORT]\r\nDateTime=" + std::string(c.stored) + "\r\n");
        ASSERT_EQ(LoadExportSettings(settings), 1);
        EXPECT_EQ(settings.dateTimeFlags, c.value);
        // Even a replaced value leaves dirty false, because the load has already written it to the
        // file.
        EXPECT_FALSE(settings.dirty);
        const IniFile reread = IniFile::Load(settings.iniPath);
        // The file is checked only where 1 replaced something; cases that keep a stored value
        // other than 1 are not checked against the file here.
        if (c.value == 1 && (c.stored == nullptr || std::string(c.stored) != "1")) {
            EXPECT_EQ(reread.GetString("EXPORT", "DateTime", ""), "1");
        }
    }
}

// SeedYear=3 is rewritten in place as 1 and the unknown key Other=x is kept. The five missing keys
// are appended after the section's last line in a fixed order, and the [HARVOLD] section is left
// untouched.
TEST(ExportSettingsTest, MissingKeysAreReplacedAndWrittenBackAtOnce) {
    TempDir dir;
    ExportSettings settings;
    settings.iniPath = dir.File("Harvold.ini");
    WriteFile(settings.iniPath, "[HARVOLD]\r\nComPort=2\r\n[EXPORT]\r\nSeedYear=3\r\nOther=x\r\n");
    ASSERT_EQ(LoadExportSettings(settings), 1);
    EXPECT_EQ(settings.dateTimeFlags, 1);
    EXPECT_EQ(settings.seedYear, 1);
    EXPECT_EQ(settings.modifyFormat, 0);
    EXPECT_EQ(settings.decSep, 1);
    EXPECT_EQ(settings.fieldSeparator, 0);
    EXPECT_EQ(settings.dropFieldsGH, 1);
    EXPECT_FALSE(settings.dirty);
    EXPECT_EQ(ReadFile(settings.iniPath),
              "[HARVOLD]\r\nComPort=2\r\n[EXPORT]\r\nSeedYear=1\r\nOther=x\r\nDateTime=1\r\n"
              "ModifyFormat=0\r\nDecSep=1\r\nFieldSeparator=0\r\nWIDDYK_FieldsGH=1\r\n");
}

// With FieldSeparator=1 the load reads DecSep=0 as 1 and sets dirty, but the file stays
// byte-for-byte as stored until SaveExportSettings writes the forced value.
TEST(ExportSettingsTest, CommaFieldsForceDotDecimalsOnlyAtSave) {
    TempDir dir;
    ExportSettings settings;
    settings.iniPath = dir.File("Harvold.ini");
    const std::string stored =
        "[EXPORT]\r\nDateTime=12\r\nSeedYear=2\r\nModifyFormat=1\r\nDecSep=0\r\n"
        "FieldSeparator=1\r\nWIDDYK_FieldsGH=0\r\n";
    WriteFile(settings.iniPath, stored);
    ASSERT_EQ(LoadExportSettings(settings), 1);
    EXPECT_EQ(settings.dateTimeFlags, 12);
    EXPECT_EQ(settings.decSep, 1);
    EXPECT_TRUE(settings.dirty);
    EXPECT_EQ(ReadFile(settings.iniPath), stored);
    ASSERT_EQ(SaveExportSettings(settings), 1);
    EXPECT_FALSE(settings.dirty);
    EXPECT_EQ(IniFile::Load(settings.iniPath).GetInt("EXPORT", "DecSep", -1), 1);
}

// With no [EXPORT] section in the file, the save appends one after a blank line. DecSep=0 is kept
// here because FieldSeparator is also 0.
TEST(ExportSettingsTest, SaveWritesTheSixKeysInOrder) {
    TempDir dir;
    ExportSettings settings;
    settings.iniPath = dir.File("Harvold.ini");
    WriteFile(settings.iniPath, "[HARVOLD]\r\nComPort=1\r\n");
    settings.dateTimeFlags = 10;
    settings.seedYear = 0;
    settings.modifyFormat = 1;
    settings.decSep = 0;
    settings.fieldSeparator = 0;
    settings.dropFieldsGH = 0;
    settings.dirty = true;
    ASSERT_EQ(SaveExportSettings(settings), 1);
    EXPECT_EQ(ReadFile(settings.iniPath),
              "[HARVOLD]\r\nComPort=1\r\n\r\n[EXPORT]\r\nDateTime=10\r\nSeedYear=0\r\n"
              "ModifyFormat=1\r\nDecSep=0\r\nFieldSeparator=0\r\nWIDDYK_FieldsGH=0\r\n");
}

// A missing file makes both calls return 0. The load leaves the fields as they were, the save
// leaves dirty set, and an empty path is refused the same way.
TEST(ExportSettingsTest, MissingFileIsRefused) {
    TempDir dir;
    ExportSettings settings;
    settings.iniPath = dir.File("none.ini");
    settings.seedYear = 0;
    EXPECT_EQ(LoadExportSettings(settings), 0);
    EXPECT_EQ(settings.seedYear, 0);
    settings.dirty = true;
    EXPECT_EQ(SaveExportSettings(settings), 0);
    EXPECT_TRUE(settings.dirty);
    settings.iniPath.clear();
    EXPECT_EQ(LoadExportSettings(settings), 0);
}

// DateTime=3 is replaced by 1 and that replacement is recorded in replaced. FieldSeparator=1 is
// accepted, so nothing is recorded for it, and no file is touched.
TEST(ExportSettingsTest, ReadingWritesNothing) {
    const IniFile ini =
        IniFile::Parse("[EXPORT]\r\nDateTime=3\r\nFieldSeparator=1\r\nDecSep=0\r\n");
    IniFile replaced = IniFile::Parse("");
    const ExportSettings settings = ReadExportSettings(ini, &replaced);
    EXPECT_EQ(settings.dateTimeFlags, 1);
    EXPECT_EQ(settings.fieldSeparator, 1);
    EXPECT_EQ(settings.decSep, 1);
    EXPECT_TRUE(settings.dirty);
    EXPECT_EQ(replaced.GetInt("EXPORT", "DateTime", -1), 1);
    EXPECT_FALSE(replaced.HasKey("EXPORT", "FieldSeparator"));
}

}  // namespace
}  // namespace harvold
