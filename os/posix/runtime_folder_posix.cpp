#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "os/runtime_folder.h"

namespace relay::os {

namespace fs = std::filesystem;

namespace {

// A real directory (no link to one) owned by `user`, with none of `closed` set.
bool IsDirectoryOf(const fs::path& dir, uid_t user, mode_t closed) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == user && (st.st_mode & closed) == 0;
}

// One level of a private folder: a real directory, ours, closed to others.
bool IsPrivateLevel(const fs::path& dir) { return IsDirectoryOf(dir, getuid(), S_IWGRP | S_IWOTH); }

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Creates `dir` unless it exists; then it must be private, whoever made it.
void MakePrivateLevel(const fs::path& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno("cannot create " + dir.string());
  if (!IsPrivateLevel(dir)) {
    throw std::runtime_error("cannot use " + dir.string() +
                             ": not a real directory of this user's closed to others");
  }
}

// Creates the levels above the runtime folder: the system's runtime or
// temporary folder, which are not ours to judge.
void MakeBaseLevels(const fs::path& base) {
  fs::path partial;
  for (const fs::path& part : base) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      ThrowErrno("cannot create " + partial.string());
    }
  }
}

}  // namespace

RuntimeBases RuntimeBasesOfThisProcess() {
  RuntimeBases bases;
  bases.user = getuid();
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) bases.session_runtime = runtime;
  return bases;
}

fs::path RuntimeFolder(const RuntimeBases& bases) {
  if (!bases.session_runtime.empty()) return bases.session_runtime / "relay-panel";
  // The login manager makes it 0700: one that others may enter or list was
  // not made by it, and is no place for our sockets.
  const fs::path users_own = bases.user_runtime_root / std::to_string(bases.user);
  if (IsDirectoryOf(users_own, bases.user, S_IRWXG | S_IRWXO)) return users_own / "relay-panel";
  return bases.temporary / ("relay-panel-" + std::to_string(bases.user));
}

fs::path RuntimeFolder() { return RuntimeFolder(RuntimeBasesOfThisProcess()); }

bool IsPrivateRuntimeFolder(const fs::path& dir) {
  return IsPrivateLevel(dir.parent_path()) && IsPrivateLevel(dir);
}

void EnsurePrivateRuntimeFolder(const fs::path& dir) {
  MakeBaseLevels(dir.parent_path().parent_path());
  MakePrivateLevel(dir.parent_path());
  MakePrivateLevel(dir);
}

}  // namespace relay::os
