#pragma once

#include <string>

// The [EXPORT] section of the settings file: the export dialog's options.

namespace harvold {

class IniFile;

inline constexpr const char* kInvalidIniFileMessage = "Invalid INI file.\r\nExiting";

struct ExportSettings {
    int dateTimeFlags = 1;   // 1 DDMM, 2 MMDD, 4 Default; +8 date/time not exported
    int seedYear = 1;        // 0 PC time, 1 file time, 2 no year
    int modifyFormat = 0;    // 1 applies the two separators
    int decSep = 1;          // 0 comma, 1 dot
    int fieldSeparator = 0;  // 0 tab, 1 comma
    int dropFieldsGH = 1;    // drop Input G and Input H of WID-7 and DYK-2 records
    bool dirty = false;
    // Initialised here so that a designated initialiser may leave it out.
    std::string iniPath{};
};

// True when a DateTime value is one the dialog can show: a layout (1, 2, 4),
// or none, with or without the not-exported bit 8.
bool IsValidDateTimeFlags(int value);

// The settings file must be named and exist before [EXPORT] is read or written.
bool CheckIniFile(const std::string& path);

// The six values of [EXPORT] in `ini`, each out-of-range or missing value
// replaced; comma fields with comma decimals become dot decimals and set
// `dirty`. Writes nothing: `replaced` (when given) receives the values that
// replacements put back.
ExportSettings ReadExportSettings(const IniFile& ini, IniFile* replaced = nullptr);

// Loads [EXPORT] from settings.iniPath, writing replacement values back at
// once. Returns 0, having done nothing, when CheckIniFile fails.
int LoadExportSettings(ExportSettings& settings);
// Writes the six keys in their order (the section is not emptied) and clears
// `dirty`. Returns 0 when CheckIniFile fails or the file cannot be written.
int SaveExportSettings(ExportSettings& settings);

}  // namespace harvold
