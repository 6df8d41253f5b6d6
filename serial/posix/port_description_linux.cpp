#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <system_error>

#include "os/posix/retry_on_interrupt.h"
#include "os/posix/unique_fd.h"
#include "os/runtime_folder.h"
#include "serial/port_description.h"
#include "serial/published_ports.h"

namespace relay::serial {
using relay::os::RetryOnInterrupt;
using relay::os::UniqueFd;

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSimulatedBoard = "simulated board";
// USB string descriptors hold at most 126 characters; this is room for
// their UTF-8 form and a line end.
constexpr std::size_t kMaxAttribute = 512;
// How far above a tty's device its USB device may lie: a usb-serial port
// (ttyUSB) sits on an interface of the device, an ACM tty's device is the
// interface itself.
constexpr int kLevelsUpToUsbDevice = 2;

// The character device that `path` opens, following links.
std::optional<dev_t> DeviceNumber(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
  return st.st_rdev;
}

// One line of text fit for the operator's screen and terminal: the first
// line only, without control characters, spaces trimmed and never doubled.
std::string Printable(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  std::string printable;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) continue;
    if (c == ' ' && (printable.empty() || printable.back() == ' ')) continue;
    printable += c;
  }
  if (!printable.empty() && printable.back() == ' ') printable.pop_back();
  return printable;
}

// A small attribute of the device tree, made printable; empty when missing.
std::string ReadAttribute(const fs::path& file) {
  // Regular files only, opened without waiting: a tree that is not the
  // kernel's could hold a pipe that nobody ever writes to.
  const UniqueFd fd(
      RetryOnInterrupt([&] { return open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
  if (!fd.Valid()) return {};
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  std::array<char, kMaxAttribute> buffer{};
  const ssize_t got =
      RetryOnInterrupt([&] { return read(fd.Get(), buffer.data(), buffer.size()); });
  if (got <= 0) return {};
  return Printable({buffer.data(), static_cast<std::size_t>(got)});
}

bool IsWithin(const fs::path& path, const fs::path& root) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

// A board that a running simulator publishes: some link of the published
// folder leads to the same device and its publisher still holds it.
bool IsSimulatedBoard(const fs::path& published_dir, dev_t device) {
  if (!relay::os::IsPrivateRuntimeFolder(published_dir)) return false;
  std::error_code error;
  for (fs::directory_iterator it(published_dir, error), end; !error && it != end;
       it.increment(error)) {
    const fs::path& link = it->path();
    if (IsPublishableName(link.filename().string()) && DeviceNumber(link) == device &&
        LivePublisher(link))
      return true;
  }
  return false;
}

// The USB device that the tty `device` belongs to, found from the device
// tree's index of character devices; nothing for a tty on no USB device.
std::optional<fs::path> UsbDeviceOf(const fs::path& sysfs_dir, dev_t device) {
  std::error_code error;
  const fs::path root = fs::canonical(sysfs_dir, error);
  if (error) return std::nullopt;
  const std::string numbers = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  fs::path dir = fs::canonical(root / "dev" / "char" / numbers / "device", error);
  for (int level = 0; !error && level <= kLevelsUpToUsbDevice; ++level) {
    if (dir == root || !IsWithin(dir, root)) break;
    // Only USB devices have this attribute; PCI and platform devices do not.
    if (fs::exists(dir / "idVendor", error)) return dir;
    dir = dir.parent_path();
  }
  return std::nullopt;
}

// "Manufacturer Product", saying a manufacturer that begins the product's
// name only once.
std::string JoinNames(const std::string& manufacturer, const std::string& product) {
  if (manufacturer.empty() || product.starts_with(manufacturer)) return product;
  if (product.empty()) return manufacturer;
  return manufacturer + ' ' + product;
}

std::string UsbDescription(const fs::path& usb_device) {
  std::string name =
      JoinNames(ReadAttribute(usb_device / "manufacturer"), ReadAttribute(usb_device / "product"));
  if (name.empty()) {
    name = "USB device " + ReadAttribute(usb_device / "idVendor") + ":" +
           ReadAttribute(usb_device / "idProduct");
  }
  if (const std::string serial = ReadAttribute(usb_device / "serial"); !serial.empty())
    name += ", serial " + serial;
  return name;
}

// udev names a by-id link "<bus>-<manufacturer>_<product>_<serial>-if<NN>",
// sometimes followed by "-port<N>", with each space made '_'.
std::string ByIdDescription(std::string name) {
  if (const std::size_t bus_end = name.find('-'); bus_end != std::string::npos)
    name.erase(0, bus_end + 1);
  if (const std::size_t interface = name.rfind("-if"); interface != std::string::npos)
    name.erase(interface);
  std::replace(name.begin(), name.end(), '_', ' ');
  return Printable(name);
}

std::string DescriptionFromById(const fs::path& by_id_dir, dev_t device) {
  std::error_code error;
  for (fs::directory_iterator it(by_id_dir, error), end; !error && it != end; it.increment(error)) {
    if (DeviceNumber(it->path()) == device) return ByIdDescription(it->path().filename().string());
  }
  return {};
}

}  // namespace

std::string DescribePort(const std::string& path, const DiscoveryPlaces& places) {
  const std::optional<dev_t> device = DeviceNumber(path);
  if (!device) return {};
  if (!places.published_dir.empty() && IsSimulatedBoard(places.published_dir, *device))
    return std::string(kSimulatedBoard);
  if (!places.sysfs_dir.empty()) {
    if (const std::optional<fs::path> usb_device = UsbDeviceOf(places.sysfs_dir, *device))
      return UsbDescription(*usb_device);
  }
  if (!places.by_id_dir.empty()) return DescriptionFromById(places.by_id_dir, *device);
  return {};
}

}  // namespace relay::serial
