/*
 * Joins one board's keeper to its broker connection. Commands come in through Message, are parsed
 * in Command and go to the keeper's queue; what the board reports comes back through Availability
 * and RelayReported, is stored, then published under the same lock. The publishes are retained, so
 * a late subscriber gets the last values. The keeper has to stop before the session goes, as its
 * events publish through it.
 */
#include "bridge/board_bridge.h"

#include <variant>

#include "bridge/discovery_json.h"
#include "bridge/log_line.h"
#include "bridge/power_payload.h"
#include "bridge/topics.h"

namespace relay::bridge {
namespace {

// How long the last "Offline" may take to reach the broker at a stop.
constexpr std::chrono::seconds kGoodbyeLimit{2};

// The values are matched by position, so their order must follow the fields of SessionSettings.
// The last two are the will: the broker publishes it if the connection drops without a goodbye.
SessionSettings SessionFor(const MqttSettings& mqtt, const BoardSettings& board) {
  return {mqtt.host,
          mqtt.port,
          mqtt.username,
          mqtt.password,
          mqtt.ca_file,
          BoardClientId(mqtt, board.name),
          AvailabilityTopic(board.name),
          std::string(kOffline)};
}

}  // namespace

// A broker drops the older of two connections with the same client id, so each board needs its
// own: "relay" and "desk" give "relay-desk".
std::string BoardClientId(const MqttSettings& mqtt, std::string_view board) {
  return mqtt.client_id + "-" + std::string(board);
}

BoardBridge::BoardBridge(const MqttSettings& mqtt, BoardSettings board, std::string version,
                         KeeperTiming timing)
    : mqtt_(mqtt), board_(std::move(board)), version_(std::move(version)) {
  // From here on read the members: the parameter `board` has been moved from.
  keeper_ = std::make_unique<BoardKeeper>(board_, *this, timing);
  session_ = std::make_unique<MqttSession>(
      SessionFor(mqtt_, board_),
      SessionHandlers{
          [this] { Connected(); }, [this](const std::string& why) { Lost(why); },
          [this](const std::string& topic, std::string_view payload) { Message(topic, payload); },
          [this](const std::string& line) { Trouble(line); }});
  // Only once session_ holds it: its handlers use session_, and a broker on
  // this host may accept the connection at once.
  session_->Start();
  keeper_->Start();
}

BoardBridge::~BoardBridge() { Stop(); }

void BoardBridge::Stop() {
  // An empty session_ marks a stop already done, so the destructor can follow an explicit Stop.
  if (!session_) return;
  // Called without mutex_: it waits for the keeper's thread, which may itself be waiting for
  // mutex_ in an event.
  keeper_->Stop();
  {
    std::lock_guard lock(mutex_);
    // The keeper's Stop does not call Availability itself. Were this left true, a reconnect during
    // the goodbye would publish "Online" again.
    online_ = false;
  }
  // Said outright, because a broker discards the will when a client disconnects in good order.
  session_->Finish(AvailabilityTopic(board_.name), kOffline, kGoodbyeLimit);
  session_.reset();
}

void BoardBridge::Availability(bool online) {
  std::lock_guard lock(mutex_);
  online_ = online;
  PublishAvailabilityLocked();
}

void BoardBridge::RelayReported(int relay, RelayState state) {
  std::lock_guard lock(mutex_);
  // Stored whether or not the broker is connected, so that the next Connected can publish it. at()
  // throws for a relay out of range.
  states_.at(static_cast<std::size_t>(relay)) = state;
  session_->Publish(StateTopic(board_.name, relay), state == RelayState::kOn ? kStateOn : kStateOff,
                    true);
}

// Subscriptions go with the connection (the session is a clean one), so
// they are made at every connect, and everything retained is said again.
void BoardBridge::Connected() {
  {
    // Forgotten at each connect, so the same trouble is logged again in a later outage. The block
    // releases this lock before mutex_ is taken: Trouble can run with mutex_ held, and taking the
    // two in the opposite order could deadlock.
    std::lock_guard lock(trouble_mutex_);
    last_trouble_.clear();
  }
  std::lock_guard lock(mutex_);
  Log("broker " + mqtt_.host + ":" + std::to_string(mqtt_.port) + " connected");
  session_->Subscribe(CommandFilter(board_.name));
  if (!mqtt_.discovery_prefix.empty())
    session_->Subscribe(DiscoveryStatusTopic(mqtt_.discovery_prefix));
  // Availability goes last, so "Online" follows the states it vouches for.
  PublishDiscoveryLocked();
  PublishStatesLocked();
  PublishAvailabilityLocked();
}

// online_ stays as it is: it tells of the board, not of the broker.
void BoardBridge::Lost(const std::string& why) {
  Log("broker connection lost (" + why + "); reconnecting");
}

// A broker that stays away says the same at every try: once is enough.
void BoardBridge::Trouble(const std::string& line) {
  std::lock_guard lock(trouble_mutex_);
  if (line == last_trouble_) return;
  last_trouble_ = line;
  Log("broker: " + line);
}

void BoardBridge::Message(const std::string& topic, std::string_view payload) {
  // An empty prefix turns discovery off. Other words on the discovery topic end here and never
  // reach Command.
  if (!mqtt_.discovery_prefix.empty() && topic == DiscoveryStatusTopic(mqtt_.discovery_prefix)) {
    if (payload != kDiscoveryOnline) return;
    std::lock_guard lock(mutex_);
    PublishDiscoveryLocked();
    return;
  }
  Command(topic, payload);
}

void BoardBridge::Command(const std::string& topic, std::string_view payload) {
  const std::optional<int> relay = CommandedRelay(topic, board_.name);
  if (!relay) return Log("ignored " + Printable(topic) + ": no relay's topic (POWER1 to POWER4)");
  const auto request = ParsePowerPayload(payload);
  if (const auto* why = std::get_if<std::string>(&request))
    return Log("ignored " + Printable(topic) + " \"" + Printable(payload) + "\": " + *why);
  // This only queues the request. No state is published until the board reports one.
  keeper_->Command(*relay, std::get<PowerRequest>(request));
}

void BoardBridge::PublishDiscoveryLocked() {
  if (mqtt_.discovery_prefix.empty()) return;
  for (int relay = 0; relay < kRelayCount; ++relay)
    session_->Publish(DiscoveryTopic(mqtt_.discovery_prefix, board_.name, relay),
                      DiscoveryConfig(board_, relay, version_), true);
}

// The caller holds mutex_. A relay the board has not reported yet is left out rather than
// published as off.
void BoardBridge::PublishStatesLocked() {
  for (int relay = 0; relay < kRelayCount; ++relay)
    if (const auto& state = states_[static_cast<std::size_t>(relay)])
      session_->Publish(StateTopic(board_.name, relay),
                        *state == RelayState::kOn ? kStateOn : kStateOff, true);
}

void BoardBridge::PublishAvailabilityLocked() {
  session_->Publish(AvailabilityTopic(board_.name), online_ ? kOnline : kOffline, true);
}

void BoardBridge::Log(const std::string& line) const {
  LogLine("board " + board_.name + ": " + line);
}

}  // namespace relay::bridge
