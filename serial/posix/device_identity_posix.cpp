/*
 * Ties a device to its by-id link, when one resolves to the same node, so that it can be found
 * again if its path changes.
 */
#include "serial/device_identity.h"

namespace relay::serial {

namespace fs = std::filesystem;

DeviceIdentity IdentifyDevice(const std::string& path, const fs::path& by_id_dir) {
  DeviceIdentity identity{path, {}};
  std::error_code error;
  const fs::path device = fs::canonical(path, error);
  if (error) return identity;
  for (const auto& entry : fs::directory_iterator(by_id_dir, error)) {
    std::error_code unresolved;
    // A dangling link sets only `unresolved`, so the search goes on to the next entry.
    if (fs::canonical(entry.path(), unresolved) == device && !unresolved) {
      identity.by_id_link = entry.path();
      break;
    }
  }
  return identity;
}

std::string WhereIsDevice(const DeviceIdentity& identity) {
  if (identity.by_id_link.empty()) return identity.path.string();
  std::error_code error;
  const fs::path device = fs::canonical(identity.by_id_link, error);
  // Empty means the link no longer resolves; without a link, the path above is returned unchecked.
  return error ? std::string() : device.string();
}

std::vector<fs::path> FoldersToWatch(const DeviceIdentity& identity) {
  std::vector<fs::path> folders{identity.path.parent_path()};
  if (!identity.by_id_link.empty()) folders.push_back(identity.by_id_link.parent_path());
  return folders;
}

}  // namespace relay::serial
