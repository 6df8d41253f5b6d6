#pragma once

// The folder where the programs of this user's meet: the simulator publishes
// its boards there and the panel its sockets, which relayctl and the panel's
// search look for. POSIX only: the Windows build publishes and shares nothing
// through folders.

#include <sys/types.h>

#include <filesystem>

namespace relay::os {

// Where a user's runtime folder may lie.
struct RuntimeBases {
  uid_t user = 0;
  std::filesystem::path session_runtime;                 // $XDG_RUNTIME_DIR; empty when unset
  std::filesystem::path user_runtime_root{"/run/user"};  // the login manager's, one per user id
  std::filesystem::path temporary{"/tmp"};
};

// This process's user and environment, and the system's folders.
RuntimeBases RuntimeBasesOfThisProcess();

// "relay-panel" in the session's runtime folder: $XDG_RUNTIME_DIR, or
// without it (cron, a service) the folder the login manager gives the
// user's sessions, <user_runtime_root>/<uid>, when it is a real directory of
// the user's that no one else may enter. Else /tmp/relay-panel-<uid>.
// The panel's server and relayctl's client both look here, so they meet
// whichever of them was started outside a session.
std::filesystem::path RuntimeFolder(const RuntimeBases& bases);

// The runtime folder of this process's user.
std::filesystem::path RuntimeFolder();

// Creates `dir`, a folder inside the runtime folder, and the runtime folder
// (mode 0700) where missing. Refuses, throwing std::runtime_error, either of
// them that is not a real directory owned by this user and closed to others,
// before creating anything inside it: anyone else able to write there could
// plant links to other devices, or sockets that are not the panel's.
void EnsurePrivateRuntimeFolder(const std::filesystem::path& dir);

// True when `dir` and its parent exist, are real directories owned by this
// user and are not writable by group or others.
bool IsPrivateRuntimeFolder(const std::filesystem::path& dir);

}  // namespace relay::os
