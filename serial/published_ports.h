#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

// POSIX only: simulated boards run on pseudo-terminals, so the Windows build
// has no published ports and leaves these out.

namespace relay::serial {

// Where simulated boards publish links to their pseudo-terminals, so that the
// port search lists them without root: "ports" in the runtime folder
// (os/runtime_folder.h), which is private to this user as that folder is:
// os::EnsurePrivateRuntimeFolder makes it, os::IsPrivateRuntimeFolder checks it.
std::filesystem::path PublishedPortsDir();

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
