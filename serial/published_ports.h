#pragma once

#include <filesystem>

namespace serial {

// Where simulated boards publish links to their pseudo-terminals, so that the
// port search lists them without root: $XDG_RUNTIME_DIR/relay-panel/ports, or
// /tmp/relay-panel-<uid>/ports when there is no runtime directory.
std::filesystem::path PublishedPortsDir();

// Creates the folder and its parent (mode 0700) where missing. Refuses,
// throwing std::runtime_error, either of them that is not a real directory
// owned by this user and closed to others, before creating anything inside
// it: anyone else able to write there could plant links to other devices.
void EnsurePrivatePublishedDir(const std::filesystem::path& dir);

// True when `dir` and its parent exist, are real directories owned by this
// user and are not writable by group or others.
bool IsPrivatePublishedDir(const std::filesystem::path& dir);

}  // namespace serial
