#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "serial/published_ports.h"

namespace serial {

namespace fs = std::filesystem;

fs::path PublishedPortsDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') return fs::path(runtime) / "relay-panel" / "ports";
  return fs::path("/tmp") / ("relay-panel-" + std::to_string(getuid())) / "ports";
}

bool IsPrivateDir(const fs::path& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool EnsurePrivateDir(const fs::path& dir) {
  // Each level that we create is ours and private; a level that exists must be too.
  fs::path partial;
  for (const fs::path& part : dir) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return IsPrivateDir(dir) && IsPrivateDir(dir.parent_path());
}

}  // namespace serial
