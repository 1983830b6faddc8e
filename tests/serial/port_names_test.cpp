/*
 * Checks serial-port discovery, COM-number assignment and the pinned-port settings against a fake
 * /dev and /sys tree built under a temporary directory. Before each test, SetUp lays out the tree
 * and stores its two roots in roots_. ListSerialDevices and PortDevicePath read only those roots
 * and never the machine's own devices. The expected listing puts USB adapters with a by-id link
 * first, then USB adapters without one, then UART ports that have both a device node and a nonzero
 * type.
 */
#include "serial/port_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "common/ini_file.h"
#include "support/temp_dir.h"

namespace harvold {
namespace {

namespace fs = std::filesystem;

// A /dev and /sys tree as udev and the kernel lay them out for two USB
// adapters with stable names, one without, an ACM board and four ttyS ports of
// which two are real and present in /dev.
class PortNamesTest : public ::testing::Test {
  protected:
    // roots_ is set before the helpers run. Everything below is plain files and symlinks, some of
    // them dangling, so no real driver or device is involved.
    void SetUp() override {
        root_ = temp_.Path();
        roots_ = {(root_ / "dev").string(), (root_ / "sys").string()};

        UsbAdapter("ttyUSB0", "1-1", "1-1:1.0/ttyUSB0", "ftdi_sio", "0403", "6001", "FTDI",
                   "FT232R USB UART");
        // This adapter has no manufacturer or product files and no by-id link. It is listed under
        // its kernel path, and its description stops at the vendor and product ids.
        UsbAdapter("ttyUSB1", "1-2", "1-2:1.0/ttyUSB1", "pl2303", "067b", "2303", "", "");
        UsbAdapter("ttyACM0", "1-3", "1-3:1.0", "cdc_acm", "2341", "0043", "Arduino", "Uno");
        ById("usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0", "ttyUSB0");
        ById("usb-Arduino_Uno_7543-if00", "ttyACM0");

        // The second argument goes into the tty's type file. In the listing test, type 0 (ttyS1)
        // and a missing node (ttyS2) each drop the port, and ttyS10 sorts after ttyS0.
        Uart("ttyS0", "4", true);
        Uart("ttyS1", "0", true);   // placeholder: no chip found
        Uart("ttyS2", "4", false);  // no device node
        Uart("ttyS10", "4", true);
        // tty0 has a class entry but no device link, so the listing must skip it even though
        // /dev/tty0 exists.
        fs::create_directories(Sys() / "class/tty/tty0");  // a console: no device
        Touch(Dev() / "tty0");
    }

    fs::path Dev() const { return root_ / "dev"; }
    fs::path Sys() const { return root_ / "sys"; }
    std::string DevPath(const std::string& name) const { return (Dev() / name).string(); }
    std::string ByIdPath(const std::string& name) const {
        return (Dev() / "serial/by-id" / name).string();
    }

    // Creates any missing parent directories, then writes text to the file, replacing any earlier
    // content; an empty text leaves an empty file.
    static void Touch(const fs::path& file, const std::string& text = "") {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Parent directories are made first, but the target need not exist: the driver links point at
    // directories that are never created.
    static void Link(const fs::path& link, const fs::path& target) {
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(target, link);
    }

    // Builds the USB device directory with its id files and, when manufacturer is non-empty, the
    // name files. It adds an interface directory ttyDevice whose driver link names the driver, the
    // class/tty/<tty>/device link to that interface, and an empty /dev node. For ttyACM0 the
    // interface itself is the device; the other adapters nest a tty directory under it.
    void UsbAdapter(const std::string& tty, const std::string& usbDevice,
                    const std::string& ttyDevice, const std::string& driver,
                    const std::string& vendor, const std::string& product,
                    const std::string& manufacturer, const std::string& productName) {
        const fs::path usb = Sys() / "devices/pci0000:00/usb1" / usbDevice;
        // Values end in a newline as sysfs attributes do; the expected descriptions show that
        // newline stripped.
        Touch(usb / "idVendor", vendor + "\n");
        Touch(usb / "idProduct", product + "\n");
        if (!manufacturer.empty()) {
            Touch(usb / "manufacturer", manufacturer + "\n");
            Touch(usb / "product", productName + "\n");
        }
        fs::create_directories(usb / ttyDevice);
        Link(usb / ttyDevice / "driver", Sys() / "bus/usb/drivers" / driver);
        Link(Sys() / "class/tty" / tty / "device", usb / ttyDevice);
        Touch(Dev() / tty);
    }
    void ById(const std::string& name, const std::string& tty) {
        // The link is relative, two levels up from dev/serial/by-id, so it resolves to Dev()/tty
        // wherever root_ lies.
        Link(Dev() / "serial/by-id" / name, fs::path("../..") / tty);
    }
    // The serial core puts a "port" device between the tty and the hardware.
    void Uart(const std::string& tty, const std::string& type, bool node) {
        // The tty's device link points at the port device two levels below the hardware, and the
        // two carry different driver links. The expected description "Serial port, serial" shows
        // that the listing reports the hardware's driver, not the port's.
        const fs::path hardware = Sys() / "devices/pnp0" / tty;
        const fs::path port = hardware / (tty + ":0") / (tty + ":0.0");
        fs::create_directories(port);
        Link(hardware / "driver", Sys() / "bus/pnp/drivers/serial");
        Link(port / "driver", Sys() / "bus/serial-base/drivers/port");
        Link(Sys() / "class/tty" / tty / "device", port);
        Touch(Sys() / "class/tty" / tty / "type", type + "\n");
        if (node) {
            Touch(Dev() / tty);
        }
    }

    test::TempDir temp_;
    fs::path root_;
    SystemRoots roots_;
};

// The expected order puts the by-id names in name order, then the adapter without one by kernel
// path, then ttyS0 and ttyS10; ttyS1, ttyS2 and tty0 are absent.
TEST_F(PortNamesTest, ListsAdaptersByStableNameThenOthersThenRealUarts) {
    const std::vector<SerialDevice> devices = ListSerialDevices(roots_);
    std::vector<std::string> paths;
    for (const SerialDevice& device : devices) {
        paths.push_back(device.path);
    }
    EXPECT_THAT(paths,
                ::testing::ElementsAre(ByIdPath("usb-Arduino_Uno_7543-if00"),
                                       ByIdPath("usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0"),
                                       DevPath("ttyUSB1"), DevPath("ttyS0"), DevPath("ttyS10")));
    ASSERT_EQ(devices.size(), 5u);
    // kernelName keeps the tty name even when path is the by-id link.
    EXPECT_EQ(devices[0].kernelName, "ttyACM0");
    EXPECT_EQ(devices[0].description, "USB serial, cdc_acm, 2341:0043 Arduino Uno");
    EXPECT_EQ(devices[1].description, "USB serial, ftdi_sio, 0403:6001 FTDI FT232R USB UART");
    EXPECT_EQ(devices[2].description, "USB serial, pl2303, 067b:2303");
    // A UART description gives the driver name only, with no ids.
    EXPECT_EQ(devices[3].description, "Serial port, serial");
}

// Unpinned COM numbers take the listed devices in list order, skipping any device a pin already
// claims. A pinned path is returned as given, whether listed or not.
TEST_F(PortNamesTest, ComNumbersTakePinsFirstAndFreeDevicesInOrder) {
    const std::string arduino = ByIdPath("usb-Arduino_Uno_7543-if00");
    const std::string ftdi = ByIdPath("usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0");
    struct Case {
        const char* name;
        std::map<int, std::string> pinned;
        std::vector<std::string> expected;  // Com1..Com6
    };
    // In the third case the external pin takes Com1, and the empty Com3 pin counts as no pin. The
    // five devices then fill Com2..Com6, whereas with no pins Com6 stays empty.
    const Case cases[] = {
        {"no pins",
         {},
         {arduino, ftdi, DevPath("ttyUSB1"), DevPath("ttyS0"), DevPath("ttyS10"), ""}},
        // The kernel name of the FTDI adapter claims its by-id name too.
        {"Com2 pinned to a listed device",
         {{2, DevPath("ttyUSB0")}},
         {arduino, DevPath("ttyUSB0"), DevPath("ttyUSB1"), DevPath("ttyS0"), DevPath("ttyS10"),
          ""}},
        {"Com1 pinned to a simulator link, empty pin ignored",
         {{1, "/tmp/harvold-sim-com1"}, {3, ""}},
         {"/tmp/harvold-sim-com1", arduino, ftdi, DevPath("ttyUSB1"), DevPath("ttyS0"),
          DevPath("ttyS10")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int com = 1; com <= 6; ++com) {
            EXPECT_EQ(PortDevicePath(com, c.pinned, roots_), c.expected[com - 1]) << "Com" << com;
        }
    }
    // 0, 10 and -1 give an empty path even when pinned under that very number.
    for (const int outside : {0, 10, -1}) {
        EXPECT_EQ(PortDevicePath(outside, {{outside, "/dev/ttyS0"}}, roots_), "");
    }
}

// Keys in the ports section match in any letter case ("com1", "COM2"). Reading drops empty values
// and numbers outside the range (Com0, Com12), and other sections are ignored.
TEST(PortPinsTest, PortsSectionIsReadAndWrittenThroughTheSettingsFile) {
    IniFile settings = IniFile::Parse(
        "[HARVOLD]\r\nInstrument=2\r\n[ports]\r\ncom1=/dev/serial/by-id/usb-a\r\n"
        "Com3=\r\nCom12=/dev/ttyS5\r\nCom0=/dev/ttyS6\r\nCOM2=/tmp/sim\r\n");
    EXPECT_EQ(ReadPinnedPorts(settings),
              (std::map<int, std::string>{{1, "/dev/serial/by-id/usb-a"}, {2, "/tmp/sim"}}));

    // Number 9 is accepted and 10 refused with false. Writing an empty path for Com1 leaves it out
    // of what is read back after a Serialize/Parse round trip.
    EXPECT_TRUE(WritePinnedPort(settings, 9, "/dev/ttyACM0"));
    EXPECT_TRUE(WritePinnedPort(settings, 1, ""));
    EXPECT_FALSE(WritePinnedPort(settings, 10, "/dev/ttyS0"));
    EXPECT_EQ(ReadPinnedPorts(IniFile::Parse(settings.Serialize())),
              (std::map<int, std::string>{{2, "/tmp/sim"}, {9, "/dev/ttyACM0"}}));
}

}  // namespace
}  // namespace harvold
