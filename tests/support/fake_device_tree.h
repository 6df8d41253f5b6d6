#pragma once

// A small stand-in for the kernel's device tree (sysfs) and udev's by-id
// folder, in a test's own folder. The devices are the test's own
// pseudo-terminals: the tree says what they are, as it would of real ports.

#include <filesystem>
#include <string>

namespace relay::testing {

// What a USB adapter reports of itself; an empty field is an attribute the
// adapter does not have.
struct UsbIdentity {
  std::string manufacturer;
  std::string product;
  std::string serial;
  std::string vendor_id = "0403";
  std::string product_id = "6001";
};

enum class TtyLayout {
  kUsbSerial,  // ttyUSBn: a usb-serial port on an interface of the adapter
  kAcm,        // ttyACMn: the tty straight on the adapter's interface
  kPlatform,   // a built-in port, on no USB device
};

// Lays out in `sysfs_dir` what Linux shows of the tty `tty_name` whose
// character device is `device`: the device folders down to the tty, with
// the adapter's attributes and its root hub above it for USB layouts, and
// the indexes dev/char/<major>:<minor> and class/tty/<tty_name> leading
// there by relative links, as the kernel makes them.
void AddTty(const std::filesystem::path& sysfs_dir, const std::filesystem::path& device,
            const std::string& tty_name, TtyLayout layout, const UsbIdentity& identity = {});

}  // namespace relay::testing
