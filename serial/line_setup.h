#pragma once

// How a freshly opened port is set up for the board, the one sequence both
// the window's connection and relayctl use, so that a board sees the same
// line from either.

#include <string_view>

#include "serial/serial_port.h"

namespace relay::serial {

// In this order: DTR and RTS lowered (the system raises both on open, and a
// board that resets on DTR should see the shortest pulse it allows), the
// port's settings saved into `saved` and remembered for a last-resort
// release (before anything in them changes), the read time-out, and the
// mode text such as "115200,N,8,1" on a raw line. Each result is ignored: a
// port that refuses a setting stays open with what it has.
void SetUpLine(PortHandle port, std::string_view mode_text, SavedPortSettings& saved);

}  // namespace relay::serial
