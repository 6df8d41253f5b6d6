#pragma once

// pulse and cycle: a relay switched one way, held, and switched back, each
// step confirmed by the board. Rigs power-cycle devices with these and may
// interrupt them at any moment, so an interrupted run first puts the relay
// back as it was before the run.

#include <chrono>
#include <string>

#include "relayctl/board_link.h"
#include "relayctl/exchange.h"

namespace relay::relayctl {

struct TimedSwitch {
  int relay = 0;
  relay::RelayState first = relay::RelayState::kOn;  // held for `hold`, then the other state
  std::chrono::milliseconds hold{0};
};

// pulse N --ms T: on, hold, off. cycle N --off-ms T: off, hold, on.
TimedSwitch PulseOf(const Request& request);
TimedSwitch CycleOf(const Request& request);

struct TimedOutcome {
  // kDone; or the failed step's outcome (kNoReply, kContradicted, kNotSent);
  // or kStopped.
  Outcome result = Outcome::kDone;
  std::string step;          // the step that failed or was interrupted, such as "relay 2 off"
  Confirmation last;         // the board's word on that step, or on the last one
  bool restored = false;     // stopped: the relay is back as it was before the run
  std::string restore_note;  // stopped: what became of the relay, in words
};

// Reads the relay's state, then runs the two steps around the hold. A step
// the board does not confirm within `timeout` ends the run. Once `stop`
// says so, the run ends after putting the relay back as the status read
// first showed it (that step is not interrupted, and is bounded by
// `timeout`).
TimedOutcome RunTimedSwitch(BoardLink& link, const TimedSwitch& run,
                            std::chrono::milliseconds timeout, const StopRequested& stop);

}  // namespace relay::relayctl
