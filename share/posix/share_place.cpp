/*
 * Turns a board's device numbers into the names of its socket, lock and device record, and reads
 * the records back to find sockets by recorded path. The three names share one stem, so a socket's
 * name can be recovered from its record's name alone. Nothing here creates a file or checks that a
 * socket found is still served.
 */
#include "share/posix/share_place.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "os/runtime_folder.h"

namespace relay::share {

namespace {

constexpr std::string_view kRecordEnd = ".device";

std::string NameOf(dev_t device) {
  return "tty-" + std::to_string(major(device)) + '-' + std::to_string(minor(device));
}

}  // namespace

std::filesystem::path SharedBoardsDir() { return relay::os::RuntimeFolder() / "shared"; }

std::optional<dev_t> CharDeviceOf(const std::string& device) {
  struct stat st {};
  if (stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
  // st_rdev is the device the node stands for; st_dev would be the filesystem that holds the node.
  return st.st_rdev;
}

std::filesystem::path SocketPath(const std::filesystem::path& dir, dev_t device) {
  return dir / NameOf(device);
}

std::filesystem::path LockPath(const std::filesystem::path& dir, dev_t device) {
  return dir / ("." + NameOf(device) + ".lock");
}

std::filesystem::path DeviceRecordPath(const std::filesystem::path& dir, dev_t device) {
  return dir / ("." + NameOf(device) + std::string(kRecordEnd));
}

std::vector<std::pair<std::filesystem::path, std::string>> RecordedSockets(
    const std::filesystem::path& dir) {
  std::vector<std::pair<std::filesystem::path, std::string>> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with('.') || !name.ends_with(kRecordEnd) || !entry.is_symlink(error)) continue;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (error) continue;
    // Strips the leading dot and the ending: ".tty-188-0.device" has 17 characters, and 17 - 1 - 7
    // leaves the 9 of "tty-188-0".
    found.emplace_back(dir / name.substr(1, name.size() - 1 - kRecordEnd.size()), target.string());
  }
  return found;
}

std::optional<std::filesystem::path> SocketRecordedFor(const std::filesystem::path& dir,
                                                       const std::string& device) {
  for (const auto& [socket, recorded] : RecordedSockets(dir))
    if (recorded == device) return socket;
  return std::nullopt;
}

}  // namespace relay::share
