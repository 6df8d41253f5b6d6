#include "bridge/bridge_loop.h"

#include <poll.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "bridge/board_bridge.h"
#include "bridge/log_line.h"
#include "bridge/mqtt_session.h"
#include "os/stop_requests.h"
#include "serial/last_resort_release.h"

namespace relay::bridge {
namespace {

// Sleeps until a stop request comes; its signal's number.
int WaitForStop(const os::StopRequests& requests) {
  pollfd fd{static_cast<int>(requests.Wake()), POLLIN, 0};
  while (!requests.Requested()) {
    if (::poll(&fd, 1, -1) < 0 && errno != EINTR) return 0;
  }
  return requests.Signal();
}

// Each board lets go of its port and waits for its "Offline" to reach the
// broker: all at once, so that many boards take no longer than one.
void StopAll(std::vector<std::unique_ptr<BoardBridge>>& boards) {
  std::vector<std::thread> stopping;
  for (auto& board : boards) stopping.emplace_back([&board] { board->Stop(); });
  for (std::thread& thread : stopping) thread.join();
}

}  // namespace

int RunBridge(const BridgeConfig& config, const std::string& version) {
  try {
    const os::StopRequests requests;
    serial::ReleaseRememberedPortAsLastResort();
    MqttLibrary library;
    LogLine("relay-bridge " + version + " (libmosquitto " + MqttLibrary::Version() + "): " +
            std::to_string(config.boards.size()) + " board(s), broker " + config.mqtt.host + ":" +
            std::to_string(config.mqtt.port) + (config.mqtt.ca_file.empty() ? "" : " over TLS"));
    std::vector<std::unique_ptr<BoardBridge>> boards;
    for (const BoardSettings& board : config.boards)
      boards.push_back(std::make_unique<BoardBridge>(config.mqtt, board, version));
    const int signal_number = WaitForStop(requests);
    LogLine("stopping (signal " + std::to_string(signal_number) + ")");
    StopAll(boards);
    boards.clear();
    LogLine("stopped");
    return 0;
  } catch (const std::exception& error) {
    LogLine(std::string("relay-bridge: ") + error.what());
    return 1;
  }
}

}  // namespace relay::bridge
