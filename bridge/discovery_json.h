#pragma once

// Home Assistant's MQTT discovery for one relay: a switch entity whose
// command and state topics are the relay's, available while the board's
// LWT says "Online", part of one device per board.

#include <string>
#include <string_view>

#include "bridge/bridge_config.h"

namespace relay::bridge {

inline constexpr std::string_view kDeviceModel = "Four-relay board";

// The JSON object for `relay` of `board`; `version` is the bridge's.
std::string DiscoveryConfig(const BoardSettings& board, int relay, std::string_view version);

}  // namespace relay::bridge
