#pragma once

#include <filesystem>

namespace serial {

// Where simulated boards publish links to their pseudo-terminals, so that the
// port search lists them without root: $XDG_RUNTIME_DIR/relay-panel/ports, or
// /tmp/relay-panel-<uid>/ports when there is no runtime directory.
std::filesystem::path PublishedPortsDir();

// Creates the folder (mode 0700) if needed. Refuses, returning false, a
// folder that is not a real directory owned by this user and closed to
// others: anyone else able to write there could plant links to other devices.
bool EnsurePrivateDir(const std::filesystem::path& dir);

// True when `dir` exists, is a real directory owned by this user and is not
// writable by group or others.
bool IsPrivateDir(const std::filesystem::path& dir);

}  // namespace serial
