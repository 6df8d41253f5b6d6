#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "sim/simulated_board.h"

namespace relay::sim {

// What relay-board-sim was asked to do.
struct SimSettings {
  BoardOptions board;
  std::optional<std::string> publish_name;  // a link in the published-ports folder
  std::optional<std::filesystem::path> link_path;
  std::size_t flood_bytes = 0;  // zero: no flood
  bool help = false;
  bool version = false;
};

// The settings, or a message saying what is wrong with the arguments.
std::variant<SimSettings, std::string> ParseCommandLine(int argc, const char* const* argv);

std::string UsageText();

// "relay-board-sim" and the version it was built as.
std::string VersionText();

}  // namespace relay::sim
