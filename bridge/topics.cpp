/*
 * Builds the MQTT topic strings and ids for a board's relays, maps an incoming topic back to its
 * relay, and explains why a board name or discovery prefix cannot be used. The two checks return a
 * reason, or an empty string for a usable value. The builders insert their arguments unchecked, so
 * a name or prefix has to pass its check before it reaches them.
 */
#include "bridge/topics.h"

#include <array>

namespace relay::bridge {
namespace {

constexpr std::string_view kPower = "POWER";
constexpr int kRelays = 4;

bool NameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// '+' and '#' are MQTT's wildcards, '/' its level separator.
std::string ReservedCharacterProblem(std::string_view text) {
  for (const char c : text)
    if (c == '+' || c == '#' || c == '/')
      return std::string("'") + c + "' is reserved in MQTT topics";
  return {};
}

std::string Power(int relay) { return std::string(kPower) + std::to_string(relay + 1); }

}  // namespace

std::string BoardNameProblem(std::string_view name) {
  // Runs first so that a name like a/b gets the MQTT reason; the character rule below would refuse
  // it too, but less precisely.
  if (std::string reserved = ReservedCharacterProblem(name); !reserved.empty()) return reserved;
  if (name.empty()) return "a board needs a name";
  if (name.size() > kLongestBoardName)
    return "a board's name has at most " + std::to_string(kLongestBoardName) + " characters";
  for (const char c : name)
    if (!NameCharacter(c)) return "a board's name has only A-Z, a-z, 0-9, '_' and '-'";
  return {};
}

std::string DiscoveryPrefixProblem(std::string_view prefix) {
  for (const char c : prefix)
    if (c == '+' || c == '#') return std::string("'") + c + "' is reserved in MQTT topics";
  // A slash inside is fine, so home/discovery passes as two levels. An empty prefix passes as
  // well, since none of the three tests matches it.
  if (prefix.starts_with('/') || prefix.ends_with('/') || prefix.find("//") != prefix.npos)
    return "the discovery prefix has an empty topic level";
  return {};
}

std::string CommandTopic(std::string_view board, int relay) {
  return "cmnd/" + std::string(board) + "/" + Power(relay);
}

// The + matches exactly one level, so other last levels than POWER1 to POWER4 can arrive too;
// CommandedRelay returns nothing for those.
std::string CommandFilter(std::string_view board) { return "cmnd/" + std::string(board) + "/+"; }

std::string StateTopic(std::string_view board, int relay) {
  return "stat/" + std::string(board) + "/" + Power(relay);
}

std::string AvailabilityTopic(std::string_view board) {
  return "tele/" + std::string(board) + "/LWT";
}

std::string DiscoveryTopic(std::string_view prefix, std::string_view board, int relay) {
  return std::string(prefix) + "/switch/" + UniqueId(board, relay) + "/config";
}

std::string DiscoveryStatusTopic(std::string_view prefix) {
  return std::string(prefix) + "/status";
}

// The relay number is not shifted here: relay 0 of board lamp is relay_bridge_lamp_0, while its
// command topic ends in POWER1.
std::string UniqueId(std::string_view board, int relay) {
  return DeviceId(board) + "_" + std::to_string(relay);
}

std::string DeviceId(std::string_view board) { return "relay_bridge_" + std::string(board); }

std::optional<int> CommandedRelay(std::string_view topic, std::string_view board) {
  for (int relay = 0; relay < kRelays; ++relay)
    if (topic == CommandTopic(board, relay)) return relay;
  return std::nullopt;
}

}  // namespace relay::bridge
