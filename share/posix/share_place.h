#pragma once

// Where the panel's sockets are: one per shared board, in "shared" in the
// runtime folder (os/runtime_folder.h), beside the simulators' published
// ports and under the same rule: the folder and its parent are real
// directories of the user's, closed to others. Each socket is named after
// the device numbers of the board's device, "tty-MAJOR-MINOR", so a caller
// that names the board by another link finds it; ".tty-MAJOR-MINOR.lock"
// beside it is held by the serving panel while it lives, and
// ".tty-MAJOR-MINOR.device", a symbolic link, holds the path the panel
// opened, for callers that name a board which is unplugged (its device gone,
// so no numbers to go by).

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace relay::share {

std::filesystem::path SharedBoardsDir();

// The device numbers of the character device `device` names, through any
// links; nothing for anything else.
std::optional<dev_t> CharDeviceOf(const std::string& device);

std::filesystem::path SocketPath(const std::filesystem::path& dir, dev_t device);
std::filesystem::path LockPath(const std::filesystem::path& dir, dev_t device);
std::filesystem::path DeviceRecordPath(const std::filesystem::path& dir, dev_t device);

// The socket whose device record holds `device`, as written; nothing when none does.
std::optional<std::filesystem::path> SocketRecordedFor(const std::filesystem::path& dir,
                                                       const std::string& device);

// Every socket in `dir` with the path its device record holds.
std::vector<std::pair<std::filesystem::path, std::string>> RecordedSockets(
    const std::filesystem::path& dir);

}  // namespace relay::share
