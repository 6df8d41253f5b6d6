#pragma once

// The topics of a board, in the layout of a widespread relay firmware, so
// that software written for it works unchanged: relay N is POWER(N+1).
//
//   cmnd/NAME/POWER1 .. POWER4   commands to the board
//   stat/NAME/POWER1 .. POWER4   "ON" or "OFF" as the board reports, retained
//   tele/NAME/LWT                "Online" or "Offline", retained
//   PREFIX/switch/relay_bridge_NAME_N/config   Home Assistant's discovery
//   PREFIX/status                Home Assistant's own "online" on its start

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace relay::bridge {

inline constexpr std::size_t kLongestBoardName = 32;
inline constexpr std::string_view kOnline = "Online";
inline constexpr std::string_view kOffline = "Offline";
inline constexpr std::string_view kStateOn = "ON";
inline constexpr std::string_view kStateOff = "OFF";
// What Home Assistant says on PREFIX/status when it (re)starts.
inline constexpr std::string_view kDiscoveryOnline = "online";

// Why `name` cannot be a board's topic; empty when it can: 1 to 32 of
// A-Z, a-z, 0-9, '_' and '-'.
std::string BoardNameProblem(std::string_view name);
// Why `prefix` cannot lead the discovery topics; empty when it can (empty
// turns discovery off).
std::string DiscoveryPrefixProblem(std::string_view prefix);

std::string CommandTopic(std::string_view board, int relay);
// Every command topic of the board, for subscribing.
std::string CommandFilter(std::string_view board);
std::string StateTopic(std::string_view board, int relay);
std::string AvailabilityTopic(std::string_view board);
std::string DiscoveryTopic(std::string_view prefix, std::string_view board, int relay);
std::string DiscoveryStatusTopic(std::string_view prefix);
// The relay's id for dashboards, stable as long as the board's name is.
std::string UniqueId(std::string_view board, int relay);
// The board's id as a device.
std::string DeviceId(std::string_view board);

// The relay that `topic` commands on `board`: 0 for POWER1 to 3 for POWER4;
// nothing for any other topic.
std::optional<int> CommandedRelay(std::string_view topic, std::string_view board);

}  // namespace relay::bridge
