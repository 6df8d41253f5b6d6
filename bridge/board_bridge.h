#pragma once

// One board on the broker: its keeper, and a connection of its own whose
// will is the board's "Offline" (a connection has one will, and each board
// needs the broker to tell its own). The broker's client id is the
// configured one followed by "-" and the board's name.
//
// What the board reports is published as it comes and kept, so that a
// connection that comes back republishes the board's availability, its
// discovery and every relay's state.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "bridge/board_keeper.h"
#include "bridge/bridge_config.h"
#include "bridge/mqtt_session.h"

namespace relay::bridge {

class BoardBridge : public BoardEvents {
 public:
  BoardBridge(const MqttSettings& mqtt, BoardSettings board, std::string version,
              KeeperTiming timing = {});
  ~BoardBridge() override;
  BoardBridge(const BoardBridge&) = delete;
  BoardBridge& operator=(const BoardBridge&) = delete;

  // Lets the board go, as found, then says "Offline" and leaves the broker.
  void Stop();

  void Availability(bool online) override;
  void RelayReported(int relay, RelayState state) override;

 private:
  void Connected();
  void Lost(const std::string& why);
  void Trouble(const std::string& line);
  void Message(const std::string& topic, std::string_view payload);
  void Command(const std::string& topic, std::string_view payload);
  void PublishDiscoveryLocked();
  void PublishStatesLocked();
  void PublishAvailabilityLocked();
  void Log(const std::string& line) const;

  const MqttSettings mqtt_;
  const BoardSettings board_;
  const std::string version_;

  // Held while publishing, so that what the broker keeps last is the latest.
  std::mutex mutex_;
  bool online_ = false;
  RelayReport states_;
  // Apart: the library tells its trouble from inside calls made with the
  // mutex above held.
  std::mutex trouble_mutex_;
  std::string last_trouble_;

  std::unique_ptr<BoardKeeper> keeper_;  // before the session, whose messages it takes
  // Started once held here, its handlers using it; before the keeper
  // starts, as the keeper tells the session.
  std::unique_ptr<MqttSession> session_;
};

// The broker's client id of a board's connection.
std::string BoardClientId(const MqttSettings& mqtt, std::string_view board);

}  // namespace relay::bridge
