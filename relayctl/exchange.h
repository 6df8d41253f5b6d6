#pragma once

// The commands that talk to a board: send one command and wait for the
// board's word on it, or listen to whatever the board says. The relay states
// come from the board's replies alone, read by the window's recogniser.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "protocol/reply_goal.h"
#include "protocol/reply_tracker.h"
#include "relayctl/board_link.h"
#include "relayctl/command_line.h"
#include "relayctl/outcome.h"

namespace relay::relayctl {

// Asked between reads; true once the program has been told to stop.
using StopRequested = std::function<bool()>;

// The goal of a command that talks to the board (status, on, off, all).
Goal GoalOf(const Request& request);

struct Confirmation {
  // kDone once confirmed; else kNoReply, kContradicted, kNotSent or kStopped.
  Outcome result = Outcome::kNoReply;
  RelayReport relays;  // what the replies said, confirmed or not
};

// Sends the goal's command, then reads until the replies that answer it
// (protocol/reply_answers.h), latest last, say what the goal wants of every
// relay it names, or until `timeout`. Other frames are passed over. A reply
// saying otherwise is not final: a later one may still confirm, as when the
// answer to the same command sent earlier, whose wait ran out, comes first.
Confirmation Confirm(BoardLink& link, const Goal& goal, std::chrono::milliseconds timeout,
                     const StopRequested& stop);

struct WatchLimits {
  std::optional<std::uint64_t> count{};
  std::optional<std::chrono::milliseconds> duration{};
};

// Called once per frame with the time its bytes were read; false when the
// frame could not be passed on.
using FrameSink = std::function<bool(const Frame&, std::chrono::system_clock::time_point)>;

// Hands every frame the board sends to `sink` as it arrives, until `count`
// frames have come or `duration` has passed (too few frames by then is
// kTooFewFrames when a count was asked for), or until stopped (kStopped); a
// frame the sink could not pass on ends it as kOutputFailed.
Outcome Watch(BoardLink& link, const WatchLimits& limits, const FrameSink& sink,
              const StopRequested& stop);

}  // namespace relay::relayctl
