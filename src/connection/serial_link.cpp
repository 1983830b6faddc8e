/*
 * Wraps a SerialPort so that its device path comes from a fixed device, or from the port number
 * with any ports pinned in the ini file. The mapping is refreshed on construction, on changes, and
 * before opening, checking and watching, but never while the port is open. CheckDevice reports an
 * errno code for a device that cannot be used, and watching is delegated to watch_.
 */
#include "connection/serial_link.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "common/ini_file.h"
#include "serial/port_names.h"

namespace harvold {

SerialPortLink::SerialPortLink(SerialPort& port, std::string iniPath)
    : port_(port), iniPath_(std::move(iniPath)) {
    UpdateDevice();
}

void SerialPortLink::SetFixedDevice(std::string devicePath) {
    fixedDevice_ = std::move(devicePath);
    UpdateDevice();
}

PortOpenResult SerialPortLink::Open() {
    // Devices come and go (adapters are plugged in while the program runs), so
    // the number is mapped afresh at every open.
    UpdateDevice();
    return port_.Open();
}

void SerialPortLink::Close() {
    port_.Close();
}

bool SerialPortLink::IsOpen() const {
    return port_.IsOpen();
}

void SerialPortLink::SetLineSpeed(InstrumentType instrument) {
    port_.SetLineSpeed(instrument);
}

void SerialPortLink::SetPortNumber(int comPort) {
    comPort_ = comPort;
    UpdateDevice();
}

std::string SerialPortLink::DevicePath() const {
    return port_.DevicePath();
}

// Returns nullopt when the port is open or the path is a character device. Otherwise it returns
// ENOENT for an empty path, stat's errno, EISDIR for a directory, or ENOTTY for a regular file.
std::optional<int> SerialPortLink::CheckDevice() {
    UpdateDevice();
    if (port_.IsOpen()) {
        return std::nullopt;
    }
    const std::string path = port_.DevicePath();
    if (path.empty()) {
        return ENOENT;
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return errno;
    }
    if (S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    if (!S_ISCHR(status.st_mode)) {
        return ENOTTY;
    }
    return std::nullopt;
}

bool SerialPortLink::WatchDevice() {
    UpdateDevice();
    return watch_.Start(port_.DevicePath()) == 0;
}

void SerialPortLink::StopWatching() {
    watch_.Stop();
}

void SerialPortLink::UpdateDevice() {
    if (port_.IsOpen()) {
        return;
    }
    // A fixed device takes precedence. Otherwise the ini file is read again on each call, so edits
    // to the pinned ports take effect without a restart.
    if (!fixedDevice_.empty()) {
        port_.SetPort(comPort_, fixedDevice_);
        return;
    }
    std::map<int, std::string> pinned;
    if (!iniPath_.empty()) {
        pinned = ReadPinnedPorts(IniFile::Load(iniPath_));
    }
    port_.SetPort(comPort_, PortDevicePath(comPort_, pinned));
}

}  // namespace harvold
