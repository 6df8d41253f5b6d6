#pragma once

// The folder where the programs of this user's meet: the simulator publishes
// its boards there and the panel its sockets, which relayctl and the panel's
// search look for. POSIX only: the Windows build publishes and shares nothing
// through folders.

#include <filesystem>

namespace relay::os {

// $XDG_RUNTIME_DIR/relay-panel, or /tmp/relay-panel-<uid> when there is no
// runtime directory.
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
