/*
 * Turns a request into a goal, which is a command text plus the state wanted of each relay, and
 * carries it out over a BoardLink. Confirm sends the goal's command and merges the frames that
 * answer it until they fulfil the goal, time runs out or a stop is asked for. Watch sends nothing
 * and hands each frame to its sink. Both feed what they read to a ReplyTracker of their own, so
 * nothing half received passes from one call to the next.
 */
#include "relayctl/exchange.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "protocol/command_set.h"
#include "protocol/reply_answers.h"

namespace relay::relayctl {
namespace {

using Clock = std::chrono::steady_clock;
using Want = Goal::Want;

// Enough for every byte a read brings at the line's speed within its time-out.
constexpr std::size_t kReadChunk = 2048;

Goal AllRelays(std::string_view command, Want want) {
  Goal goal{.command = command};
  goal.wants.fill(want);
  return goal;
}

// The cast turns a negative relay number into a huge index, so at() throws for it as for one that
// is too high.
Goal OneRelay(std::string_view command, int relay, Want want) {
  Goal goal{.command = command};
  goal.wants.at(static_cast<std::size_t>(relay)) = want;
  return goal;
}

}  // namespace

Goal GoalOf(const Request& request) {
  namespace commands = relay::commands;
  switch (request.command) {
    case Command::kStatus:
      return AllRelays(commands::kStatus, Want::kAnyState);
    // Sends the same query as status, but is fulfilled once this one relay's state is known.
    case Command::kGet:
      return OneRelay(commands::kStatus, request.relay, Want::kAnyState);
    case Command::kOn:
      return OneRelay(commands::RelayOn(request.relay), request.relay, Want::kOn);
    case Command::kOff:
      return OneRelay(commands::RelayOff(request.relay), request.relay, Want::kOff);
    case Command::kAllOn:
      return AllRelays(commands::kAllOn, Want::kOn);
    case Command::kAllOff:
      return AllRelays(commands::kAllOff, Want::kOff);
    // Pulse and cycle end here too, as one goal cannot describe their steps.
    default:
      throw std::invalid_argument("this command sends nothing to the board");
  }
}

static Confirmation SendAndConfirm(BoardLink& link, const Goal& goal,
                                   std::chrono::milliseconds timeout, const StopRequested& stop) {
  Confirmation outcome;
  // A stop noted this early leaves the board untouched.
  if (stop()) return {Outcome::kStopped, {}};
  if (!link.Send(goal.command)) return {Outcome::kNotSent, {}};
  ReplyTracker tracker;
  std::array<std::uint8_t, kReadChunk> buffer{};
  const Clock::time_point deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    const std::size_t got = link.Receive(buffer);
    for (const Frame& frame : tracker.Feed(std::span(buffer.data(), got)))
      if (Answers(frame.text, goal.command)) Merge(outcome.relays, frame.relays);
    // Tested before the stop, so a confirmation that arrives together with a stop request still
    // counts as kDone.
    if (Fulfils(outcome.relays, goal)) {
      outcome.result = Outcome::kDone;
      return outcome;
    }
    if (stop()) {
      outcome.result = Outcome::kStopped;
      return outcome;
    }
  }
  // Judged only at the deadline, because a later reply could still have put an earlier one right.
  outcome.result = Contradicts(outcome.relays, goal) ? Outcome::kContradicted : Outcome::kNoReply;
  return outcome;
}

Confirmation Confirm(BoardLink& link, const Goal& goal, std::chrono::milliseconds timeout,
                     const StopRequested& stop) {
  const Confirmation outcome = SendAndConfirm(link, goal, timeout, stop);
  link.EndExchange();
  return outcome;
}

Outcome Watch(BoardLink& link, const WatchLimits& limits, const FrameSink& sink,
              const StopRequested& stop) {
  ReplyTracker tracker;
  std::array<std::uint8_t, kReadChunk> buffer{};
  std::uint64_t frames_seen = 0;
  const std::optional<Clock::time_point> until =
      limits.duration ? std::optional(Clock::now() + *limits.duration) : std::nullopt;
  while (!stop()) {
    if (until && Clock::now() >= *until)
      return limits.count ? Outcome::kTooFewFrames : Outcome::kDone;
    const std::size_t got = link.Receive(buffer);
    // Taken once per read, before the sink runs, so frames from one read share a time and slow
    // output does not shift it.
    const auto arrived = std::chrono::system_clock::now();
    for (const Frame& frame : tracker.Feed(std::span(buffer.data(), got))) {
      if (!sink(frame, arrived)) return Outcome::kOutputFailed;
      ++frames_seen;
      if (limits.count && frames_seen >= *limits.count) return Outcome::kDone;
    }
  }
  return Outcome::kStopped;
}

}  // namespace relay::relayctl
