/*
 * Finds the serial devices present by reading the /dev and sysfs trees under SystemRoots, and maps
 * COM numbers onto them. ListSerialDevices lists by-id links first, then tty nodes in natural name
 * order. Its sysfs helpers climb from each tty's device directory to find the bound driver and the
 * nearest USB identity. PortDevicePath combines that list with the pins from ReadPinnedPorts and
 * leaves every pinned device out of the share handed to unpinned numbers. WritePinnedPort stores
 * pins under the same [PORTS] keys. The list is rebuilt on every call, so plugging a device in
 * between calls can change which device an unpinned number gets.
 */
#include "serial/port_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

#include "common/ini_file.h"

namespace harvold {

namespace fs = std::filesystem;

namespace {

// The settings section that ReadPinnedPorts and WritePinnedPort both use.
constexpr std::string_view kPortsSection = "PORTS";

// Key for a COM number, e.g. 3 gives "Com3".
std::string ComKey(int number) {
    return "Com" + std::to_string(number);
}

// Kernel name prefixes of USB adapters; they come before the built-in ports.
constexpr std::string_view kUsbPrefixes[] = {"ttyUSB", "ttyACM"};

bool IsUsbAdapter(std::string_view kernelName) {
    return std::any_of(std::begin(kUsbPrefixes), std::end(kUsbPrefixes),
                       [&](std::string_view prefix) { return kernelName.starts_with(prefix); });
}

// ttyS2 before ttyS10.
bool NaturalLess(const std::string& a, const std::string& b) {
    const auto split = [](const std::string& name) {
        // find_last_not_of finds the last non-digit, and +1 makes that the start of the trailing
        // digits. When the name is all digits, npos + 1 wraps to 0 and the prefix is empty. For
        // example, "ttyS10" splits into ("ttyS", 10).
        const size_t digits = name.find_last_not_of("0123456789") + 1;
        const std::string number = name.substr(digits);
        return std::make_pair(name.substr(0, digits),
                              number.empty() ? -1L : std::stol(number.substr(0, 9)));
    };
    // Pairs compare the prefix first and the number second, so every ttyACM name precedes every
    // ttyS name whatever its number.
    return split(a) < split(b);
}

std::string ReadFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    // A missing or unreadable file yields an empty string. Trailing newlines and spaces are
    // trimmed so that sysfs values compare exactly, e.g. "0\n" becomes "0".
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
        line.pop_back();
    }
    return line;
}

std::string LinkName(const fs::path& link) {
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    // Only the last component of the target is kept, e.g. ../../ttyUSB0 gives ttyUSB0. A path that
    // is not a link, or does not exist, gives an empty string.
    return error ? std::string() : target.filename().string();
}

// The driver bound to a sysfs device; the serial core's own "port" and "ctrl"
// layers are skipped for the driver of the hardware behind them.
std::string DriverOf(const fs::path& device) {
    std::error_code error;
    // Resolving the sysfs symlink first makes parent_path climb the real device hierarchy. If
    // canonical fails, the loop does not run and the driver is empty.
    fs::path current = fs::canonical(device, error);
    for (int depth = 0; !error && depth < 4; ++depth) {
        const std::string driver = LinkName(current / "driver");
        if (!driver.empty() && driver != "port" && driver != "ctrl") {
            return driver;
        }
        current = current.parent_path();
    }
    return {};
}

// "USB serial, ftdi_sio, 0403:6001 FTDI FT232R USB UART" from the nearest USB
// device above the tty.
std::string UsbDescription(const fs::path& device) {
    std::string text = "USB serial";
    const std::string driver = DriverOf(device);
    if (!driver.empty()) {
        text += ", " + driver;
    }
    std::error_code error;
    fs::path current = fs::canonical(device, error);
    // Up to six levels above the tty are searched for the first directory holding idVendor.
    // Without one, the text stays "USB serial" plus any driver name.
    for (int depth = 0; !error && depth < 6; ++depth, current = current.parent_path()) {
        if (!fs::exists(current / "idVendor")) {
            continue;
        }
        text +=
            ", " + ReadFirstLine(current / "idVendor") + ":" + ReadFirstLine(current / "idProduct");
        for (const char* name : {"manufacturer", "product"}) {
            const std::string value = ReadFirstLine(current / name);
            if (!value.empty()) {
                text += " " + value;
            }
        }
        // Only the nearest USB device contributes, so devices further up add nothing.
        break;
    }
    return text;
}

// A built-in UART: the kernel bound a driver and, for 8250-style ports, found
// a chip (type 0 is a placeholder the driver registers for absent ports).
bool IsRealUart(const fs::path& ttyDir) {
    if (DriverOf(ttyDir / "device").empty()) {
        return false;
    }
    const fs::path type = ttyDir / "type";
    // A port with a bound driver and no type file counts as real; only a type of exactly "0" is
    // rejected.
    return !fs::exists(type) || ReadFirstLine(type) != "0";
}

std::vector<std::string> TtyNames(const SystemRoots& roots) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing class directory sets the error and yields an empty range, so no names are
    // returned.
    for (const auto& entry : fs::directory_iterator(fs::path(roots.sys) / "class/tty", error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

std::string CanonicalPath(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

}  // namespace

std::vector<SerialDevice> ListSerialDevices(const SystemRoots& roots) {
    const fs::path classDir = fs::path(roots.sys) / "class/tty";
    std::vector<SerialDevice> devices;
    std::set<std::string> listed;

    // Stable names first: they survive replugging in another socket.
    std::vector<fs::path> byId;
    std::error_code error;
    // Without a by-id directory this part lists nothing, and every adapter comes from the passes
    // below.
    for (const auto& entry : fs::directory_iterator(fs::path(roots.dev) / "serial/by-id", error)) {
        byId.push_back(entry.path());
    }
    // Sorting by full path makes the order independent of the directory's listing order.
    std::sort(byId.begin(), byId.end());
    for (const fs::path& link : byId) {
        // The link target's filename is the kernel tty name. It serves both to find the sysfs
        // description and to skip the same tty in the passes below.
        const std::string kernelName = LinkName(link);
        if (kernelName.empty()) {
            continue;
        }
        devices.push_back(
            {link.string(), kernelName, UsbDescription(classDir / kernelName / "device")});
        listed.insert(kernelName);
    }

    // Adapters without a by-id name (no udev), then the built-in ports.
    const std::vector<std::string> names = TtyNames(roots);
    // Two passes over the same sorted names: USB-named ttys first, then every other tty.
    for (const bool usb : {true, false}) {
        for (const std::string& name : names) {
            const fs::path devNode = fs::path(roots.dev) / name;
            // A tty is skipped when a by-id link already listed it, when it belongs to the other
            // pass, or when its node is absent under roots.dev.
            if (listed.count(name) != 0 || IsUsbAdapter(name) != usb || !fs::exists(devNode)) {
                continue;
            }
            if (usb) {
                devices.push_back(
                    {devNode.string(), name, UsbDescription(classDir / name / "device")});
            } else if (IsRealUart(classDir / name)) {
                devices.push_back({devNode.string(), name,
                                   "Serial port, " + DriverOf(classDir / name / "device")});
            }
        }
    }
    return devices;
}

std::string PortDevicePath(int comNumber, const std::map<int, std::string>& pinned,
                           const SystemRoots& roots) {
    if (comNumber < kFirstComPort || comNumber > kLastComPort) {
        return {};
    }
    const auto pin = pinned.find(comNumber);
    // An empty pin counts as no pin, matching ReadPinnedPorts, which stores only non-empty paths.
    if (pin != pinned.end() && !pin->second.empty()) {
        return pin->second;
    }
    std::set<std::string> claimed;
    for (const auto& [number, path] : pinned) {
        if (!path.empty()) {
            // Pins are compared by canonical path, so a pin to /dev/ttyUSB0 also claims the by-id
            // link that resolves to it.
            claimed.insert(CanonicalPath(path));
        }
    }
    std::vector<std::string> free;
    for (const SerialDevice& device : ListSerialDevices(roots)) {
        // Claimed devices are dropped before indexing, so pinned devices do not shift which
        // devices the unpinned numbers get.
        if (claimed.count(CanonicalPath(device.path)) == 0) {
            free.push_back(device.path);
        }
    }
    // The unpinned numbers below this one take the free devices before it.
    size_t index = 0;
    // Example: only Com2 is pinned and free is [A, B]. For Com3, Com1 is unpinned and Com2 is
    // pinned, so index is 1 and Com3 gets B, while Com1 gets A.
    for (int number = kFirstComPort; number < comNumber; ++number) {
        const auto other = pinned.find(number);
        if (other == pinned.end() || other->second.empty()) {
            ++index;
        }
    }
    // A number whose index lies beyond the free list has no device.
    return index < free.size() ? free[index] : std::string();
}

std::map<int, std::string> ReadPinnedPorts(const IniFile& settings) {
    std::map<int, std::string> pinned;
    for (int number = kFirstComPort; number <= kLastComPort; ++number) {
        // A key that is missing or empty in [PORTS] gives no entry.
        std::string path = settings.GetString(kPortsSection, ComKey(number), "");
        if (!path.empty()) {
            pinned.emplace(number, std::move(path));
        }
    }
    return pinned;
}

bool WritePinnedPort(IniFile& settings, int comNumber, const std::string& path) {
    if (comNumber < kFirstComPort || comNumber > kLastComPort) {
        return false;
    }
    // An empty path is stored as given, and the result is whatever SetString reports.
    return settings.SetString(kPortsSection, ComKey(comNumber), path);
}

}  // namespace harvold
