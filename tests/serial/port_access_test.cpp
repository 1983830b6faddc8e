/*
 * Checks the text given when a serial device cannot be opened: PermissionAdvice builds advice from
 * a device's owner, group and mode, ModeText renders permission bits, and ReadDeviceAccess and
 * OpenFailureDetail read those facts from a real file.
 */
#include "serial/port_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "serial/serial_port.h"

namespace harvold {
namespace {

// A group other than root's with read and write gets the usermod advice; root's group, or a group
// that may only read, gets the udev rule text.
TEST(PortAccessTest, AdviceFollowsTheDevicesGroupAndMode) {
    struct Case {
        const char* name;
        DeviceAccess access;
        const char* advice;
    };
    const Case cases[] = {
        {"usual group",
         {"root", "dialout", 0660},
         "/dev/ttyUSB0 belongs to root:dialout with mode rw-rw----. Join its group (sudo usermod "
         "-aG dialout $USER), then log out and in again."},
        {"another distribution's group",
         {"root", "uucp", 0660},
         "/dev/ttyUSB0 belongs to root:uucp with mode rw-rw----. Join its group (sudo usermod -aG "
         "uucp $USER), then log out and in again."},
        // Joining root's group, or a group that may only read, would not help.
        {"root's group",
         {"root", "root", 0660},
         "/dev/ttyUSB0 belongs to root:root with mode rw-rw----. No group other than root's may "
         "read and write it: a udev rule can give it a group you are in with mode 0660 (for "
         "example GROUP=\"dialout\", MODE=\"0660\")."},
        {"group may only read",
         {"ann", "dialout", 0640},
         "/dev/ttyUSB0 belongs to ann:dialout with mode rw-r-----. No group other than root's "
         "may read and write it: a udev rule can give it a group you are in with mode 0660 (for "
         "example GROUP=\"dialout\", MODE=\"0660\")."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PermissionAdvice("/dev/ttyUSB0", c.access), c.advice) << c.name;
    }
    // 0751 renders as rwx, r-x and --x for owner, group and others.
    EXPECT_EQ(ModeText(0751), "rwxr-x--x");
}

TEST(PortAccessTest, ReadsOwnerGroupAndModeOfADevice) {
    char path[] = "/tmp/harvold-port-access-XXXXXX";
    // mkstemp replaces the XXXXXX and creates the file, giving a real path whose mode can be set.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::chmod(path, 0640), 0);
    const std::optional<DeviceAccess> access = ReadDeviceAccess(path);
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(access->mode, 0640u);
    EXPECT_FALSE(access->owner.empty());
    EXPECT_FALSE(access->group.empty());
    // The port's refusal names them.
    const std::string detail = OpenFailureDetail(path, EACCES);
    EXPECT_NE(detail.find("with mode rw-r-----"), std::string::npos) << detail;
    EXPECT_EQ(detail.rfind(std::string(path) + ": Permission denied. ", 0), 0u) << detail;
    std::remove(path);
    // Once the file is removed, ReadDeviceAccess gives no value for the missing path.
    EXPECT_FALSE(ReadDeviceAccess(path).has_value());
}

}  // namespace
}  // namespace harvold
