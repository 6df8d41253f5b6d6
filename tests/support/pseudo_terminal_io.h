#pragma once

// The test's side of the simulator's pseudo-terminal: the test plays the
// board on the master while the code under test opens the slave's path as
// its port.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "sim/pseudo_terminal.h"

namespace relay::testing {

// Everything, as the board would send it. The master is non-blocking, so
// this waits for room while the port has not read what came before. Throws
// std::system_error on failure.
void WriteToPort(const relay::sim::PseudoTerminal& pty, std::string_view bytes);

// What the port has sent, up to `max` bytes, within `limit`.
std::string ReadFromPort(const relay::sim::PseudoTerminal& pty, std::size_t max,
                         std::chrono::milliseconds limit);

// Gives the line the settings the kernel gives every new terminal (canonical
// input, echo, output processing) in place of the raw line the simulator
// sets up, as a device is found after boot: a port that must make its line
// raw is then seen doing it. Throws std::system_error on failure.
void StartLikeANewTerminal(const relay::sim::PseudoTerminal& pty);

}  // namespace relay::testing
