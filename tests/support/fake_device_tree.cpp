/*
 * Builds folders, attribute files and symbolic links that mimic sysfs, one tty per call. AddTty
 * checks the device, has ParentDevice choose the folder above the tty (which adds a new USB device
 * for the USB layouts), then makes the tty's folder, its dev file and the links. Paths stay
 * relative to `sysfs_dir` until the disk is touched, because link targets are worked out between
 * such relative paths.
 */
#include "tests/support/fake_device_tree.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace relay::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kUsbBus = fs::path("devices") / "pci0000:00" / "0000:00:14.0" / "usb1";

void WriteAttribute(const fs::path& file, const std::string& value) {
  if (value.empty()) return;
  std::ofstream(file) << value << '\n';
}

// A new adapter's folder on the bus: 1-1, 1-2, ... in the order they come.
fs::path NewUsbDevice(const fs::path& sysfs_dir, const UsbIdentity& identity) {
  const fs::path bus = sysfs_dir / kUsbBus;
  // create_directories returns true only when it made the folder, so the hub's attributes are
  // written once, with the first adapter.
  if (fs::create_directories(bus)) {
    // The root hub is a USB device too; a search must stop below it.
    WriteAttribute(bus / "idVendor", "1d6b");
    WriteAttribute(bus / "idProduct", "0002");
    WriteAttribute(bus / "manufacturer", "Linux 6.1.0 xhci-hcd");
    WriteAttribute(bus / "product", "xHCI Host Controller");
  }
  // Takes the first free number: with 1-1 and 1-2 present, the new adapter becomes 1-3.
  int port = 1;
  while (fs::exists(bus / ("1-" + std::to_string(port)))) ++port;
  const fs::path device = kUsbBus / ("1-" + std::to_string(port));
  fs::create_directory(sysfs_dir / device);
  WriteAttribute(sysfs_dir / device / "idVendor", identity.vendor_id);
  WriteAttribute(sysfs_dir / device / "idProduct", identity.product_id);
  WriteAttribute(sysfs_dir / device / "manufacturer", identity.manufacturer);
  WriteAttribute(sysfs_dir / device / "product", identity.product);
  WriteAttribute(sysfs_dir / device / "serial", identity.serial);
  return device;
}

// The folder of the device the tty hangs on, relative to `sysfs_dir`.
fs::path ParentDevice(const fs::path& sysfs_dir, const std::string& tty_name, TtyLayout layout,
                      const UsbIdentity& identity) {
  if (layout == TtyLayout::kPlatform) return fs::path("devices") / "platform" / "serial8250";
  const fs::path usb_device = NewUsbDevice(sysfs_dir, identity);
  // Adapter 1-2 gets the interface folder 1-2/1-2:1.0. A kUsbSerial tty sits one folder deeper, in
  // 1-2:1.0/ttyUSB0/tty/ttyUSB0, a kAcm one in 1-2:1.0/tty/ttyACM0.
  const fs::path interface = usb_device / (usb_device.filename().string() + ":1.0");
  if (layout == TtyLayout::kAcm) return interface;
  return interface / tty_name;
}

void LinkRelative(const fs::path& sysfs_dir, const fs::path& target, const fs::path& link) {
  fs::create_directories((sysfs_dir / link).parent_path());
  // A relative target is resolved from the folder holding the link, so class/tty/ttyS0 points to
  // ../../devices/platform/serial8250/tty/ttyS0.
  fs::create_symlink(target.lexically_relative(link.parent_path()), sysfs_dir / link);
}

}  // namespace

void AddTty(const fs::path& sysfs_dir, const fs::path& device, const std::string& tty_name,
            TtyLayout layout, const UsbIdentity& identity) {
  // Both checks come before anything is created, so a wrong `device` leaves the tree as it was.
  struct stat st {};
  if (stat(device.c_str(), &st) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot stat " + device.string());
  if (!S_ISCHR(st.st_mode)) throw std::runtime_error(device.string() + " is no device");
  const fs::path parent = ParentDevice(sysfs_dir, tty_name, layout, identity);
  const fs::path tty = parent / "tty" / tty_name;
  fs::create_directories(sysfs_dir / tty);
  LinkRelative(sysfs_dir, parent, tty / "device");
  const std::string numbers =
      std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  std::ofstream(sysfs_dir / tty / "dev") << numbers << '\n';
  LinkRelative(sysfs_dir, tty, fs::path("dev") / "char" / numbers);
  LinkRelative(sysfs_dir, tty, fs::path("class") / "tty" / tty_name);
}

}  // namespace relay::testing
