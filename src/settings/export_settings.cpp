/*
 * Reads, validates and writes the six integer keys of a settings file's [EXPORT] section through
 * one table of key names, member pointers and allowed ranges. ReadExportSettings replaces each
 * invalid value with that key's replacement and can record the replacement in a second file
 * object. LoadExportSettings uses this to repair the file on disk, and SaveExportSettings writes
 * every field back. Both return 1 on success and 0 when the path is empty or no such file exists.
 */
#include "settings/export_settings.h"

#include <array>

#include "common/ini_file.h"
#include "common/paths.h"

namespace harvold {

namespace {

constexpr const char* kSection = "EXPORT";
// No key accepts 1000, so a missing key counts as invalid and takes its replacement.
constexpr int kReadDefault = 1000;

struct ExportKey {
    const char* key;
    // The ExportSettings member this key fills. Lowest and highest bound the value inclusively,
    // and replacement is used when the read value fails the test.
    int ExportSettings::*field;
    int lowest;
    int highest;
    int replacement;
};

// Read and written in this order. DateTime has its own validity test.
constexpr std::array<ExportKey, 6> kExportKeys{{
    {"DateTime", &ExportSettings::dateTimeFlags, 0, 0, 1},
    {"SeedYear", &ExportSettings::seedYear, 0, 2, 1},
    {"ModifyFormat", &ExportSettings::modifyFormat, 0, 1, 0},
    {"DecSep", &ExportSettings::decSep, 0, 1, 1},
    {"FieldSeparator", &ExportSettings::fieldSeparator, 0, 1, 0},
    {"WIDDYK_FieldsGH", &ExportSettings::dropFieldsGH, 0, 1, 1},
}};

bool IsValid(const ExportKey& key, int value) {
    if (key.field == &ExportSettings::dateTimeFlags) {
        return IsValidDateTimeFlags(value);
    }
    return value >= key.lowest && value <= key.highest;
}

}  // namespace

bool IsValidDateTimeFlags(int value) {
    // The whole value is tested, not only its low byte: 257 would pass a
    // low-byte test yet select no layout and write no dates.
    const int layout = value & ~8;
    // Value 8 is an optional flag, and what remains must be one of the five layouts. For example,
    // 9 passes as layout 1, 8 alone passes as layout 0, and 0 and 3 fail.
    return value != 0 && (layout == 0 || layout == 1 || layout == 2 || layout == 4 || layout == 16);
}

bool CheckIniFile(const std::string& path) {
    return !path.empty() && FileExists(path, false);
}

ExportSettings ReadExportSettings(const IniFile& ini, IniFile* replaced) {
    ExportSettings settings;
    for (const ExportKey& key : kExportKeys) {
        int value = ini.GetInt(kSection, key.key, kReadDefault);
        if (!IsValid(key, value)) {
            value = key.replacement;
            if (replaced != nullptr) {
                // The corrected value is written into replaced, so once that file is saved it no
                // longer holds the invalid value.
                replaced->SetInt(kSection, key.key, value);
            }
        }
        settings.*key.field = value;
    }
    // Comma fields leave no room for comma decimals.
    if (settings.fieldSeparator == 1 && settings.decSep == 0) {
        settings.decSep = 1;
        settings.dirty = true;
    }
    return settings;
}

int LoadExportSettings(ExportSettings& settings) {
    if (!CheckIniFile(settings.iniPath)) {
        return 0;
    }
    IniFile ini = IniFile::Load(settings.iniPath);
    ExportSettings loaded = ReadExportSettings(ini, &ini);
    ini.SaveIfModified();
    // iniPath is carried over because the freshly read settings do not set it.
    loaded.iniPath = settings.iniPath;
    settings = loaded;
    return 1;
}

int SaveExportSettings(ExportSettings& settings) {
    if (!CheckIniFile(settings.iniPath)) {
        return 0;
    }
    IniFile ini = IniFile::Load(settings.iniPath);
    for (const ExportKey& key : kExportKeys) {
        ini.SetInt(kSection, key.key, settings.*key.field);
    }
    // When saving fails, dirty stays set and the function returns 0.
    if (!ini.SaveIfModified()) {
        return 0;
    }
    settings.dirty = false;
    return 1;
}

}  // namespace harvold
