#pragma once

// What names the same device again after it was unplugged and plugged back.
// A USB adapter comes back under whatever ttyUSBn or ttyACMn is free, but
// udev's /dev/serial/by-id link, made of its vendor, product and serial
// number, stays the same; every other port (built-in ports, a simulated
// board's link, an adapter udev made no link for) is known by its path.

#include <filesystem>
#include <string>
#include <vector>

namespace relay::serial {

struct DeviceIdentity {
  std::filesystem::path path;        // as the operator opened it
  std::filesystem::path by_id_link;  // empty for a port known by its path
};

DeviceIdentity IdentifyDevice(const std::string& path, const std::filesystem::path& by_id_dir);

// Where the device is now: the path, or where its by-id link points; empty
// while a USB adapter is not back (another adapter at its old path is not it).
std::string WhereIsDevice(const DeviceIdentity& identity);

// The folders whose changes may mean the device is back.
std::vector<std::filesystem::path> FoldersToWatch(const DeviceIdentity& identity);

}  // namespace relay::serial
