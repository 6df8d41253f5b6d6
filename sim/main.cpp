// relay-board-sim: the four-relay board on a pseudo-terminal, for people and
// tests without the hardware. See --help.

#include <signal.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

#include "serial/published_ports.h"
#include "sim/command_line.h"
#include "sim/published_link.h"
#include "sim/simulated_board.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadArguments = 2;

// Blocked in every thread, the stop signals are taken by sigwait() alone, so
// there is no handler and nothing that must be async-signal-safe.
sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

void WaitForStopSignal(const sigset_t& signals) {
  int signal_number = 0;
  while (sigwait(&signals, &signal_number) != 0) {
  }
}

std::vector<std::unique_ptr<sim::PublishedLink>> Publish(const sim::SimSettings& settings,
                                                         const std::string& device) {
  std::vector<std::unique_ptr<sim::PublishedLink>> links;
  if (settings.publish_name) {
    const std::filesystem::path folder = serial::PublishedPortsDir();
    serial::EnsurePrivatePublishedDir(folder);
    links.push_back(std::make_unique<sim::PublishedLink>(folder / *settings.publish_name, device));
  }
  if (settings.link_path) {
    links.push_back(std::make_unique<sim::PublishedLink>(*settings.link_path, device));
  }
  return links;
}

int Serve(const sim::SimSettings& settings, const sigset_t& stop_signals) {
  sim::SimulatedBoard board(settings.board);
  const auto links = Publish(settings, board.SlavePath());
  std::cout << board.SlavePath() << std::endl;
  if (settings.flood_bytes > 0) board.QueueFlood(settings.flood_bytes);
  WaitForStopSignal(stop_signals);
  board.Stop();
  if (const std::string failure = board.Failure(); !failure.empty()) {
    std::cerr << "relay-board-sim: the board stopped: " << failure << '\n';
    return kExitFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t stop_signals = BlockStopSignals();
  const auto parsed = sim::ParseCommandLine(argc, argv);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "relay-board-sim: " << *error << "\nTry 'relay-board-sim --help'.\n";
    return kExitBadArguments;
  }
  const auto& settings = std::get<sim::SimSettings>(parsed);
  if (settings.help) {
    std::cout << sim::UsageText()
              << "\nPublished-ports folder: " << serial::PublishedPortsDir().string() << '\n';
    return 0;
  }
  try {
    return Serve(settings, stop_signals);
  } catch (const std::exception& error) {
    std::cerr << "relay-board-sim: " << error.what() << '\n';
    return kExitFailure;
  }
}
