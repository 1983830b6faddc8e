/*
 * Reads a device node's owner, group and permission bits with stat, turns those bits into ls-style
 * letters, and builds the advice shown when opening a serial device is refused. ReadDeviceAccess
 * supplies the DeviceAccess that PermissionAdvice names, and PermissionAdvice calls ModeText for
 * the mode.
 */
#include "serial/port_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <array>

#include "common/text_format.h"

namespace harvold {

std::optional<DeviceAccess> ReadDeviceAccess(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    DeviceAccess access;
    const passwd* user = ::getpwuid(status.st_uid);
    // A uid with no passwd entry is shown as its number; the group below falls back to its gid the
    // same way.
    access.owner = user != nullptr ? user->pw_name : std::to_string(status.st_uid);
    const group* owningGroup = ::getgrgid(status.st_gid);
    access.group = owningGroup != nullptr ? owningGroup->gr_name : std::to_string(status.st_gid);
    // Only the nine rwx bits are kept, so file-type and setuid, setgid and sticky bits never reach
    // ModeText.
    access.mode = status.st_mode & 0777u;
    return access;
}

std::string ModeText(unsigned mode) {
    static constexpr std::array<char, 3> kLetters{'r', 'w', 'x'};
    std::string text;
    for (int bit = 8; bit >= 0; --bit) {
        // Bits run from 8 down to 0, and 2 - bit % 3 picks r, w, x in turn: bit 8 gives 'r', 7
        // 'w', 6 'x'. For example, 0754 yields "rwxr-xr--".
        text += (mode & (1u << bit)) != 0 ? kLetters[static_cast<size_t>(2 - bit % 3)] : '-';
    }
    return text;
}

std::string PermissionAdvice(const std::string& devicePath, const DeviceAccess& access) {
    std::string advice =
        FormatText("%s belongs to %s:%s with mode %s. ", devicePath.c_str(), access.owner.c_str(),
                   access.group.c_str(), ModeText(access.mode).c_str());
    // Group read (040) and group write (020) are both required, so a device at 0640 gets the udev
    // advice.
    const bool groupMayUse = (access.mode & 060u) == 060u;
    if (groupMayUse && access.group != "root") {
        return advice + FormatText(
                            "Join its group (sudo usermod -aG %s $USER), then log out and in "
                            "again.",
                            access.group.c_str());
    }
    return advice +
           "No group other than root's may read and write it: a udev rule can give it a group "
           "you are in with mode 0660 (for example GROUP=\"dialout\", MODE=\"0660\").";
}

}  // namespace harvold
