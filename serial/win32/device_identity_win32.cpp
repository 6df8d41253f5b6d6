// A COM port is known by its name alone: Windows gives a USB adapter that is
// plugged back in the same COM number, so the name finds it again.
#include "serial/device_identity.h"

namespace relay::serial {

DeviceIdentity IdentifyDevice(const std::string& path, const std::filesystem::path&) {
  return {path, {}};
}

std::string WhereIsDevice(const DeviceIdentity& identity) { return identity.path.string(); }

// No folder tells of a port's return; the wait looks on its time-out.
std::vector<std::filesystem::path> FoldersToWatch(const DeviceIdentity&) { return {}; }

}  // namespace relay::serial
