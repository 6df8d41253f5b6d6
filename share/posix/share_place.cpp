#include "share/posix/share_place.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "serial/published_ports.h"

namespace relay::share {

namespace {

std::string NameOf(dev_t device) {
  return "tty-" + std::to_string(major(device)) + '-' + std::to_string(minor(device));
}

}  // namespace

std::filesystem::path SharedBoardsDir() {
  return serial::PublishedPortsDir().parent_path() / "shared";
}

std::optional<dev_t> CharDeviceOf(const std::string& device) {
  struct stat st {};
  if (stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
  return st.st_rdev;
}

std::filesystem::path SocketPath(const std::filesystem::path& dir, dev_t device) {
  return dir / NameOf(device);
}

std::filesystem::path LockPath(const std::filesystem::path& dir, dev_t device) {
  return dir / ("." + NameOf(device) + ".lock");
}

}  // namespace relay::share
