#pragma once

#include <map>
#include <string>
#include <vector>

// COM numbers 1..9 and the serial devices they stand for.
//
// Without a pin, the numbers go in order to the serial devices present: USB
// serial and ACM adapters first (by their stable /dev/serial/by-id names,
// sorted), then the computer's own UARTs (ttyS ports that the kernel found real
// hardware for). A [PORTS] section of the settings file pins a number to a path
// ("Com1=/dev/serial/by-id/usb-..."), which is also how tests and the simulator
// put a pseudo-terminal behind a COM number. Nothing here opens a device.

namespace harvold {

class IniFile;

inline constexpr int kFirstComPort = 1;
inline constexpr int kLastComPort = 9;

// Where the device and sysfs trees are; tests point these at a fake tree.
struct SystemRoots {
    std::string dev = "/dev";
    std::string sys = "/sys";
};

struct SerialDevice {
    std::string path;         // what Open uses, e.g. /dev/serial/by-id/usb-...-if00-port0
    std::string kernelName;   // e.g. ttyUSB0
    std::string description;  // e.g. "USB serial (ftdi_sio) 0403:6001 FT232R USB UART"
};

// The serial devices present, in the order the COM numbers take them.
std::vector<SerialDevice> ListSerialDevices(const SystemRoots& roots = {});

// The device behind a COM number: the pinned path if there is one, otherwise
// the next present device that no pin claims, numbers and devices taken in
// order. Empty when the number is outside 1..9 or no device is left for it.
std::string PortDevicePath(int comNumber, const std::map<int, std::string>& pinned,
                           const SystemRoots& roots = {});

// The [PORTS] pins of the settings file: keys Com1..Com9 with a non-empty path.
std::map<int, std::string> ReadPinnedPorts(const IniFile& settings);
// Pins a COM number to a path; an empty path leaves the key empty, which reads
// as no pin. False for a
// number outside 1..9 or a path that cannot be stored.
bool WritePinnedPort(IniFile& settings, int comNumber, const std::string& path);

}  // namespace harvold
