/*
 * Builds one relay's discovery document as JSON text. Each value is turned into JSON first, by
 * JsonString or by a nested Object, and Object then only joins the members. DiscoveryConfig embeds
 * what Device returns, so the relays of one board repeat the same device block, and its shared
 * identifier is what groups them.
 */
#include "bridge/discovery_json.h"

#include <initializer_list>
#include <utility>

#include "bridge/topics.h"
#include "text/json_text.h"

namespace relay::bridge {
namespace {

using text::JsonString;
using Field = std::pair<std::string_view, std::string>;

// Members whose values are JSON already.
std::string Object(std::initializer_list<Field> fields) {
  std::string out = "{";
  for (const auto& [name, value] : fields) {
    // The size is 1 only while the opening brace stands alone, so the first member gets no
    // separator.
    if (out.size() > 1) out += ", ";
    out += JsonString(name) + ": " + value;
  }
  return out + "}";
}

std::string Device(const BoardSettings& board, std::string_view version) {
  return Object({{"identifiers", "[" + JsonString(DeviceId(board.name)) + "]"},
                 {"name", JsonString(board.label)},
                 {"model", JsonString(kDeviceModel)},
                 {"sw_version", JsonString("relay-bridge " + std::string(version))}});
}

}  // namespace

std::string DiscoveryConfig(const BoardSettings& board, int relay, std::string_view version) {
  // A negative relay becomes a huge index, which at() refuses by throwing.
  const auto index = static_cast<std::size_t>(relay);
  return Object({{"name", JsonString(board.relay_names.at(index))},
                 {"unique_id", JsonString(UniqueId(board.name, relay))},
                 {"command_topic", JsonString(CommandTopic(board.name, relay))},
                 {"state_topic", JsonString(StateTopic(board.name, relay))},
                 {"payload_on", JsonString(kStateOn)},
                 {"payload_off", JsonString(kStateOff)},
                 {"availability_topic", JsonString(AvailabilityTopic(board.name))},
                 {"payload_available", JsonString(kOnline)},
                 {"payload_not_available", JsonString(kOffline)},
                 {"device", Device(board, version)}});
}

}  // namespace relay::bridge
