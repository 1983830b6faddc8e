#pragma once

#include <optional>
#include <string>

#include "connection/connection_host.h"
#include "serial/device_watch.h"
#include "serial/serial_port.h"

// The engine's SerialLink over a real serial port. COM numbers map to devices
// through port_names, with the [PORTS] pins of the settings file; a fixed
// device path (a command-line argument) overrides the mapping.

namespace harvold {

class SerialPortLink final : public SerialLink {
  public:
    // iniPath: the settings file whose [PORTS] section pins numbers to
    // devices; empty for none.
    SerialPortLink(SerialPort& port, std::string iniPath);

    // Every Open uses this device, whatever the COM number; empty restores
    // the mapping.
    void SetFixedDevice(std::string devicePath);

    PortOpenResult Open() override;
    void Close() override;
    bool IsOpen() const override;
    void SetLineSpeed(InstrumentType instrument) override;
    void SetPortNumber(int comPort) override;
    std::string DevicePath() const override;
    std::optional<int> CheckDevice() override;
    bool DeviceGiven() const override { return !fixedDevice_.empty(); }
    bool WatchDevice() override;
    void StopWatching() override;

    // Readable while a watch wants the engine to try the device again; the
    // same descriptor for the link's lifetime, so a host can poll it always.
    int WatchDescriptor() const { return watch_.Descriptor(); }
    // Takes the watch's wake-ups; true when the engine should try again.
    bool TakeWatchEvents() { return watch_.TakeEvents(); }

  private:
    void UpdateDevice();

    SerialPort& port_;
    std::string iniPath_;
    std::string fixedDevice_;
    int comPort_ = 1;
    DeviceWatch watch_;
};

}  // namespace harvold
