#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

// POSIX only: simulated boards run on pseudo-terminals, so the Windows build
// has no published ports and leaves these out.

namespace relay::serial {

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

// A name a board may be published under: not empty, no '/', and no leading
// '.', which marks the records beside the links.
bool IsPublishableName(std::string_view name);

// Beside each published link lies a record of the process that published it,
// named after the link: ".NAME.owner".
std::filesystem::path OwnerRecordPath(const std::filesystem::path& link);

// The link that the record `file` stands beside; nothing when `file` is no
// record.
std::optional<std::filesystem::path> LinkOfOwnerRecord(const std::filesystem::path& file);

// True for the temporary file of a record being written, or left half
// written by a process killed meanwhile.
bool IsUnfinishedOwnerRecord(const std::filesystem::path& file);

// Writes the record naming this process beside `link`, atomically: a reader
// finds the whole record or none. Throws std::system_error on failure.
void WriteOwnerRecord(const std::filesystem::path& link);

// The process that the record beside `link` names, when it is this very
// process (not another that has since been given its id).
std::optional<pid_t> RecordedOwner(const std::filesystem::path& link);

// The process that published `link`, while it runs and still holds the device
// the link points to. Nothing for a stale link: once its publisher is gone,
// the device may go to another program, a shell's terminal for instance.
std::optional<pid_t> LivePublisher(const std::filesystem::path& link);

}  // namespace relay::serial
