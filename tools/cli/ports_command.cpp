/*
 * Lists each COM number from kFirstComPort to kLastComPort that PortDevicePath maps to a device,
 * one line each. Pins come from the settings file, and descriptions come from the serial devices
 * that ListSerialDevices finds. The command always exits with 0 once its options are accepted.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "cli_command.h"
#include "common/ini_file.h"
#include "serial/port_names.h"

namespace harvold::cli {
namespace {

constexpr const char* kUsage = "Usage: harvold-cli ports\n";

int RunPorts(const std::vector<std::string>& args) {
    // The option list is empty, so the command takes nothing beyond help.
    const ParsedOptions options = ParseOptions(args, {});
    if (options.help) {
        std::printf("%sLists the COM numbers and the serial devices behind them.\n", kUsage);
        return 0;
    }
    if (!options.error.empty()) {
        return UsageError("ports", options.error, kUsage);
    }
    std::string error;
    const std::map<int, std::string> pinned =
        ReadPinnedPorts(IniFile::Load(SettingsFileFor(std::nullopt, error)));
    const std::vector<SerialDevice> devices = ListSerialDevices();
    bool any = false;
    for (int number = kFirstComPort; number <= kLastComPort; ++number) {
        // An empty path means the number has no device, and it gets no line.
        const std::string path = PortDevicePath(number, pinned);
        if (path.empty()) {
            continue;
        }
        any = true;
        // A listed device with the same path replaces the pinned note; when several match, the
        // last one wins.
        std::string description = pinned.count(number) != 0 ? "pinned in the settings file" : "";
        for (const SerialDevice& device : devices) {
            if (device.path == path) {
                description = device.kernelName + "  " + device.description;
            }
        }
        std::printf("Com%d  %s  %s\n", number, path.c_str(), description.c_str());
    }
    if (!any) {
        std::printf("No serial ports found.\n");
    }
    return 0;
}

}  // namespace

HARVOLD_CLI_COMMAND("ports", " list the COM numbers and their serial devices", &RunPorts)

}  // namespace harvold::cli
