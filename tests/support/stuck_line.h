#pragma once

// A board that stops reading, played on a pseudo-terminal: the line's
// buffer filled from the port's side and the master not read, so that what
// the port writes next finds no room; and the board reading again.

#include <chrono>
#include <cstddef>

#include "sim/pseudo_terminal.h"

namespace relay::testing {

// Writes into the line from the port's side (a descriptor of its own) until
// the kernel takes no more. The kernel moves bytes between its buffers on its
// own time, so the line counts as full once it has stayed full for a while.
// Throws std::system_error when the line cannot be opened or never fills.
void FillLine(const relay::sim::PseudoTerminal& pty);

// Reads and drops everything the line holds, until nothing more comes for
// `quiet` (bounded by `limit`); returns how many bytes came.
std::size_t DrainLine(const relay::sim::PseudoTerminal& pty,
                      std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
                      std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace relay::testing
