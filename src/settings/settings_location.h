#pragma once

#include <string>

// Where the settings file lives. A program run from its build tree, or a
// portable copy with "Harvold.ini" beside it, keeps the file beside the
// executable; an installed program keeps it in the user's configuration
// directory and never writes beside itself. HARVOLD_INI names the file
// outright (tests, demos, several setups side by side).

namespace harvold {

inline constexpr const char* kSettingsFileName = "Harvold.ini";
// Present beside the executables of a build tree, never in an installed folder.
inline constexpr const char* kBuildTreeMarker = "CMakeCache.txt";

// What the choice depends on, gathered apart so the choice can be tested.
struct SettingsLocationInputs {
    std::string executableDirectory;  // empty when unknown
    std::string iniOverride;          // HARVOLD_INI; empty when unset
    std::string xdgConfigHome;        // XDG_CONFIG_HOME; empty when unset
    std::string home;                 // the user's home directory
};

// The values for this process: /proc/self/exe and the environment.
SettingsLocationInputs CurrentSettingsLocationInputs();

// HARVOLD_INI when set; else Harvold.ini beside the executable when it exists
// there or that directory is a writable build tree; else
// <config>/harvold/Harvold.ini, with <config> = XDG_CONFIG_HOME (when absolute)
// or ~/.config.
std::string ChooseSettingsPath(const SettingsLocationInputs& inputs);

// Creates the directory and its missing parents (new ones private to the user).
// True when it exists afterwards.
bool MakeDirectories(const std::string& directory);

// ChooseSettingsPath for this process. When the choice is the configuration
// directory, that directory is created so the first save can succeed.
std::string SettingsPath();

}  // namespace harvold
