/*
 * Picks the settings file's path from the environment, the executable's location and the user's
 * home. CurrentSettingsLocationInputs gathers this process's values, ChooseSettingsPath decides
 * from them alone, and SettingsPath joins the two, creating the directory only for the
 * configuration-directory choice.
 */
#include "settings/settings_location.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace harvold {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both read as empty.
    return value != nullptr ? value : "";
}

std::string Join(const std::string& directory, const std::string& name) {
    // An empty directory yields the bare name, a path relative to the working directory.
    if (directory.empty() || directory.back() == '/') {
        return directory + name;
    }
    return directory + "/" + name;
}

std::string ExecutableDirectory() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminating NUL; a result that fills the whole buffer may be cut short, so
    // it counts as unknown.
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
        return "";
    }
    const std::string path(buffer.data(), static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return "";
    }
    // "/usr/bin/harvold" gives "/usr/bin"; a program at "/harvold" gives "/".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HomeDirectory() {
    std::string home = Environment("HOME");
    if (home.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
            home = entry->pw_dir;
        }
    }
    return home;
}

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string ConfigurationPath(const SettingsLocationInputs& inputs) {
    // Relative values of XDG_CONFIG_HOME are invalid and to be ignored.
    std::string base = inputs.xdgConfigHome;
    if (base.empty() || base.front() != '/') {
        // With XDG_CONFIG_HOME unset and home /home/u, the result is
        // /home/u/.config/harvold/Harvold.ini; with no home there is no configuration path.
        base = inputs.home.empty() ? "" : Join(inputs.home, ".config");
    }
    if (base.empty()) {
        return "";
    }
    return Join(Join(base, "harvold"), kSettingsFileName);
}

}  // namespace

SettingsLocationInputs CurrentSettingsLocationInputs() {
    return SettingsLocationInputs{ExecutableDirectory(), Environment("HARVOLD_INI"),
                                  Environment("XDG_CONFIG_HOME"), HomeDirectory()};
}

std::string ChooseSettingsPath(const SettingsLocationInputs& inputs) {
    if (!inputs.iniOverride.empty()) {
        return inputs.iniOverride;
    }
    const std::string beside = Join(inputs.executableDirectory, kSettingsFileName);
    // A writable program folder alone is no reason to write there: root can
    // write /usr/bin. Only a build tree, or a folder that already holds the
    // file (a portable copy), keeps the settings beside the program.
    const std::string marker = Join(inputs.executableDirectory, kBuildTreeMarker);
    const bool buildTree = ::access(marker.c_str(), F_OK) == 0 &&
                           ::access(inputs.executableDirectory.c_str(), W_OK) == 0;
    const bool besideUsable =
        !inputs.executableDirectory.empty() && (::access(beside.c_str(), F_OK) == 0 || buildTree);
    if (besideUsable) {
        return beside;
    }
    const std::string configured = ConfigurationPath(inputs);
    // Without a configuration path the file goes beside the program, which is just "Harvold.ini"
    // when the executable's directory is unknown.
    return configured.empty() ? beside : configured;
}

bool MakeDirectories(const std::string& directory) {
    if (directory.empty()) {
        return false;
    }
    // Starts past the first character so a leading "/" is not made alone;
    // "/home/u/.config/harvold" makes "/home", "/home/u", "/home/u/.config" and then the whole
    // path.
    for (size_t end = directory.find('/', 1);; end = directory.find('/', end + 1)) {
        const std::string part = directory.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    // EEXIST is also reported when a file stands in the way, so this last check confirms a
    // directory.
    return IsDirectory(directory);
}

std::string SettingsPath() {
    const SettingsLocationInputs inputs = CurrentSettingsLocationInputs();
    const std::string path = ChooseSettingsPath(inputs);
    // An override or a path beside the program never causes a directory to be made.
    if (inputs.iniOverride.empty() && path == ConfigurationPath(inputs)) {
        MakeDirectories(path.substr(0, path.rfind('/')));
    }
    return path;
}

}  // namespace harvold
