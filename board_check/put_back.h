#pragma once

#include "board_check/board_session.h"
#include "board_check/findings.h"
#include "board_check/relay_mask.h"

namespace relay::board_check {

struct Restoration {
  RelayMask relays = 0;    // as found, in the window's order (bit 3 is relay 0)
  bool confirmed = false;  // a status after it agrees
};

// Switches every relay back to the state the board was found in, then asks
// for the status to see it done. The found status is read in the board's own
// bit order once the checks have learnt it, so a board whose status is
// wrong is still put back right. A stop asked for meanwhile does not cut it
// short: that is when it matters most.
Restoration PutBack(BoardSession& session, const Findings& findings);

}  // namespace relay::board_check
