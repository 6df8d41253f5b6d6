#pragma once

// Files the configuration names that the bridge reads at start: the broker's
// password, which must be the owner's alone, and the broker's CA.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace relay::bridge {

struct FileRefusal {
  std::string why;
};

// The password: the file's first line, without its line end. Refused when
// group or others may read the file, when it is empty or cannot be read.
std::variant<std::string, FileRefusal> ReadPasswordFile(const std::filesystem::path& path);

// Why the file cannot be read; nothing when it can.
std::optional<FileRefusal> UnreadableFile(const std::filesystem::path& path);

}  // namespace relay::bridge
