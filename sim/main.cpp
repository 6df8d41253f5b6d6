// relay-board-sim: the four-relay board on a pseudo-terminal, for people and
// tests without the hardware. See --help.

#include <signal.h>

#include <array>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

#include "serial/published_ports.h"
#include "sim/command_line.h"
#include "sim/published_link.h"
#include "sim/published_port.h"
#include "sim/simulated_board.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadArguments = 2;

// Every signal that would end the simulator and can be caught: on any of
// them it withdraws what it published before it goes. Blocked in every
// thread, they are taken by sigwait() alone, so there is no handler and
// nothing that must be async-signal-safe. A blocked SIGPIPE also turns a
// write to a closed pipe into a plain error, and then into an orderly stop.
sigset_t BlockStopSignals() {
  constexpr std::array kStopSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1,
                                       SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF,
                                       SIGXCPU, SIGXFSZ, SIGPWR,  SIGSTKFLT};
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : kStopSignals) sigaddset(&signals, signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    sigaddset(&signals, signal_number);
  }
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

void WaitForStopSignal(const sigset_t& signals) {
  int signal_number = 0;
  while (sigwait(&signals, &signal_number) != 0) {
  }
}

// What the board is published as; withdrawn when this goes.
struct Publication {
  std::unique_ptr<sim::PublishedPort> port;
  std::unique_ptr<sim::PublishedLink> link;
};

Publication Publish(const sim::SimSettings& settings, const std::string& device) {
  Publication publication;
  if (settings.publish_name) {
    publication.port = std::make_unique<sim::PublishedPort>(serial::PublishedPortsDir(),
                                                            *settings.publish_name, device);
  }
  if (settings.link_path) {
    publication.link = std::make_unique<sim::PublishedLink>(*settings.link_path, device);
  }
  return publication;
}

int Serve(const sim::SimSettings& settings, const sigset_t& stop_signals) {
  sim::SimulatedBoard board(settings.board);
  const Publication publication = Publish(settings, board.SlavePath());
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
  if (settings.version) {
    std::cout << sim::VersionText() << '\n';
    return 0;
  }
  try {
    return Serve(settings, stop_signals);
  } catch (const std::exception& error) {
    std::cerr << "relay-board-sim: " << error.what() << '\n';
    return kExitFailure;
  }
}
