#pragma once

#include <optional>
#include <string>

// Who may use a serial device, for the advice shown when opening it is refused.

namespace harvold {

struct DeviceAccess {
    std::string owner;  // user name, or the uid as a number when it has none
    std::string group;  // group name, or the gid as a number
    unsigned mode = 0;  // permission bits (0777)
};

// The device's owner, group and permission bits; nullopt when it cannot be examined.
std::optional<DeviceAccess> ReadDeviceAccess(const std::string& path);

// "rw-rw----" for 0660.
std::string ModeText(unsigned mode);

// Names the device's owner, group and mode, and says what would let this user
// in: joining the group when the group may read and write it, otherwise a
// udev rule (joining root's group, or a group without access, would not help).
std::string PermissionAdvice(const std::string& devicePath, const DeviceAccess& access);

}  // namespace harvold
