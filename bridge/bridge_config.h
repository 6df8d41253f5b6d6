#pragma once

// What a configuration file says the bridge is to do: one broker, and the
// boards of this host, each under a topic of its own.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "protocol/relay_panel.h"

namespace relay::bridge {

// What a board's relays are switched to when the bridge gets the board:
// at the first open and after every replug.
struct PowerOn {
  enum class Kind { kKeep, kAllOff, kAllOn, kEach };
  Kind kind = Kind::kKeep;
  std::array<bool, kRelayCount> each{};  // for kEach: on or off, relay 0 first
  friend bool operator==(const PowerOn&, const PowerOn&) = default;
};

struct MqttSettings {
  std::string host = "127.0.0.1";
  int port = 1883;  // 8883 unless given, when TLS is on
  std::string username;
  std::string password;  // read from password_file; never shown
  std::filesystem::path password_file;
  std::filesystem::path ca_file;  // TLS on when set
  std::string client_id;
  std::string discovery_prefix = "homeassistant";  // empty: no discovery
};

struct BoardSettings {
  std::string name;  // the board's topic
  std::string port;  // the serial device
  std::string baud = "115200";
  std::string label;  // the device's name on dashboards
  std::array<std::string, kRelayCount> relay_names;
  PowerOn power_on;
};

struct BridgeConfig {
  MqttSettings mqtt;
  std::vector<BoardSettings> boards;
};

}  // namespace relay::bridge
