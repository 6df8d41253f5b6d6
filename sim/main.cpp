// relay-board-sim: the four-relay board on a pseudo-terminal, for people and
// tests without the hardware. See --help.

#include <signal.h>

#include <array>
#include <cstdio>
#include <exception>
#include <iostream>

#include "serial/published_ports.h"
#include "sim/command_line.h"
#include "sim/pluggable_board.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadArguments = 2;

// Every signal that would end the simulator and can be caught, and the two
// that unplug and replug the board. Blocked in every thread, they are taken
// by sigwait() alone, so there is no handler and nothing that must be
// async-signal-safe. A blocked SIGPIPE also turns a write to a closed pipe
// into a plain error, and then into an orderly stop.
sigset_t BlockHandledSignals() {
  constexpr std::array kHandledSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1,
                                          SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF,
                                          SIGXCPU, SIGXFSZ, SIGPWR,  SIGSTKFLT};
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : kHandledSignals) sigaddset(&signals, signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    sigaddset(&signals, signal_number);
  }
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

int WaitForSignal(const sigset_t& signals) {
  int signal_number = 0;
  while (sigwait(&signals, &signal_number) != 0) {
  }
  return signal_number;
}

relay::sim::PublishPlaces PlacesFor(const relay::sim::SimSettings& settings) {
  relay::sim::PublishPlaces places;
  if (settings.publish_name) {
    places.folder = relay::serial::PublishedPortsDir();
    places.name = settings.publish_name;
  }
  places.link = settings.link_path;
  return places;
}

// Every device the board comes up on is printed, one line each, for the
// people and scripts that talk to it directly.
void PrintDevice(relay::sim::PluggableBoard& board) {
  std::cout << board.Board().SlavePath() << std::endl;
}

// Unplugs the board; false, once said why, when its thread had ended on its own.
bool UnplugCleanly(relay::sim::PluggableBoard& board) {
  const std::string failure = board.Unplug();
  if (failure.empty()) return true;
  std::cerr << "relay-board-sim: the board stopped: " << failure << '\n';
  return false;
}

int Serve(const relay::sim::SimSettings& settings, const sigset_t& handled_signals) {
  relay::sim::PluggableBoard board(settings.board, PlacesFor(settings));
  PrintDevice(board);
  if (settings.flood_bytes > 0) board.Board().QueueFlood(settings.flood_bytes);
  for (;;) {
    const int signal_number = WaitForSignal(handled_signals);
    if (signal_number == SIGUSR1) {
      if (!UnplugCleanly(board)) return kExitFailure;
    } else if (signal_number == SIGUSR2) {
      if (board.Plugged()) continue;
      board.Replug();
      PrintDevice(board);
    } else {
      return UnplugCleanly(board) ? 0 : kExitFailure;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t handled_signals = BlockHandledSignals();
  const auto parsed = relay::sim::ParseCommandLine(argc, argv);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "relay-board-sim: " << *error << "\nTry 'relay-board-sim --help'.\n";
    return kExitBadArguments;
  }
  const auto& settings = std::get<relay::sim::SimSettings>(parsed);
  if (settings.help) {
    std::cout << relay::sim::UsageText()
              << "\nPublished-ports folder: " << relay::serial::PublishedPortsDir().string()
              << '\n';
    return 0;
  }
  if (settings.version) {
    std::cout << relay::sim::VersionText() << '\n';
    return 0;
  }
  try {
    return Serve(settings, handled_signals);
  } catch (const std::exception& error) {
    std::cerr << "relay-board-sim: " << error.what() << '\n';
    return kExitFailure;
  }
}
