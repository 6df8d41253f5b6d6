#pragma once

// The bridge's configuration file, read once at start:
//
//   [mqtt]                 the broker (every key has a default)
//   host, port, username, password_file, ca_file, client_id, discovery_prefix
//
//   [board NAME]           one per board; NAME is its topic
//   port (required), baud, label, relay0 .. relay3, power_on
//
// Anything the bridge cannot do as written is refused, with the file, the
// line and the reason: an unknown key or section, a key given twice, a value
// that does not fit, a board name or device used twice, a password file that
// others may read.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/bridge_config.h"
#include "bridge/secret_file.h"

namespace relay::bridge {

struct ConfigError {
  std::string file;
  int line = 0;  // 0: about the whole file
  std::string reason;
};

// "FILE:LINE: REASON", or "FILE: REASON" for the whole file.
std::string ErrorText(const ConfigError& error);

// What the configuration needs of the files it names; the real ones read
// them (secret_file.h), tests hand in their own.
struct NamedFiles {
  std::function<std::variant<std::string, FileRefusal>(const std::filesystem::path&)>
      read_password = ReadPasswordFile;
  std::function<std::optional<FileRefusal>(const std::filesystem::path&)> check_readable =
      UnreadableFile;
};

// `text` as the file `file` says it; `hostname` makes the default client id.
std::variant<BridgeConfig, ConfigError> ParseConfig(std::string_view text, const std::string& file,
                                                    const std::string& hostname,
                                                    const NamedFiles& files = {});

// The file at `path`, read and parsed, with this host's name.
std::variant<BridgeConfig, ConfigError> LoadConfig(const std::string& path);

}  // namespace relay::bridge
