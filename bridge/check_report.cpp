/*
 * Puts a loaded configuration into readable text, the broker first and then each board in the
 * order the configuration holds them. CheckReport joins what BrokerText and BoardText return, and
 * both end their last line with a newline, so the pieces need no separators. Nothing is opened or
 * connected here: the text depends on the BridgeConfig alone.
 */
#include "bridge/check_report.h"

#include "bridge/board_bridge.h"
#include "bridge/topics.h"

namespace relay::bridge {
namespace {

std::string PowerOnText(const PowerOn& power_on) {
  switch (power_on.kind) {
    case PowerOn::Kind::kKeep:
      return "keep (status only)";
    case PowerOn::Kind::kAllOff:
      return "all off";
    case PowerOn::Kind::kAllOn:
      return "all on";
    case PowerOn::Kind::kEach:
      // Leaves the switch for the loop below, which spells out each relay: a setting of 1010 gives
      // "relay 0 on, relay 1 off, relay 2 on, relay 3 off".
      break;
  }
  std::string text;
  for (std::size_t relay = 0; relay < power_on.each.size(); ++relay)
    text += std::string(relay == 0 ? "" : ", ") + "relay " + std::to_string(relay) +
            (power_on.each[relay] ? " on" : " off");
  return text;
}

std::string BrokerText(const MqttSettings& mqtt) {
  std::string text = "broker: " + mqtt.host + ":" + std::to_string(mqtt.port);
  text += mqtt.ca_file.empty() ? ", no TLS\n"
                               : ", TLS verified against " + mqtt.ca_file.string() + "\n";
  if (mqtt.username.empty()) {
    text += "  anonymous\n";
  } else {
    text += "  user " + mqtt.username;
    // Only the path of the password file goes into the text; mqtt.password is not read here, and
    // must not be, since the report is meant to be shown.
    text += mqtt.password_file.empty() ? ", no password\n"
                                       : ", password from " + mqtt.password_file.string() + "\n";
  }
  text += mqtt.discovery_prefix.empty()
              ? "  Home Assistant discovery off\n"
              : "  Home Assistant discovery under " + mqtt.discovery_prefix + "/\n";
  return text;
}

std::string BoardText(const MqttSettings& mqtt, const BoardSettings& board) {
  std::string text = "board " + board.name + ": " + board.port + " at " + board.baud + " baud, \"" +
                     board.label + "\", power_on " + PowerOnText(board.power_on) + "\n";
  text += "  client id " + BoardClientId(mqtt, board.name) + ", availability " +
          AvailabilityTopic(board.name) + "\n";
  for (int relay = 0; relay < kRelayCount; ++relay)
    text += "  relay " + std::to_string(relay) + " \"" +
            board.relay_names[static_cast<std::size_t>(relay)] +
            "\": " + CommandTopic(board.name, relay) + " -> " + StateTopic(board.name, relay) +
            "\n";
  return text;
}

}  // namespace

std::string CheckReport(const BridgeConfig& config) {
  std::string text = BrokerText(config.mqtt);
  for (const BoardSettings& board : config.boards) text += BoardText(config.mqtt, board);
  return text;
}

}  // namespace relay::bridge
