/*
 * Runs a timed switch as a chain of confirmed steps: read the relay's state, switch it, wait,
 * switch it the other way. The steps share one outcome, and once its result is no longer kDone the
 * remaining ones are skipped. A stop noticed after the read sends the relay back to the state read
 * first, while a step the board does not confirm ends the run with no further switching.
 */
#include "relayctl/timed_switch.h"

#include <algorithm>

#include "os/sleep.h"
#include "protocol/command_set.h"

namespace relay::relayctl {
namespace {

using Clock = std::chrono::steady_clock;
using relay::RelayState;

// How often a hold looks at the stop note: an interrupt is acted on within it.
constexpr std::chrono::milliseconds kHoldSlice{20};

RelayState Other(RelayState state) {
  return state == RelayState::kOn ? RelayState::kOff : RelayState::kOn;
}

std::string StepName(int relay, RelayState state) {
  return "relay " + std::to_string(relay) + (state == RelayState::kOn ? " on" : " off");
}

Goal SwitchGoal(int relay, RelayState state) {
  Request request;
  request.command = state == RelayState::kOn ? Command::kOn : Command::kOff;
  request.relay = relay;
  return GoalOf(request);
}

Goal ReadGoal(int relay) {
  Request request;
  request.command = Command::kGet;
  request.relay = relay;
  return GoalOf(request);
}

// False once stopped; the hold is otherwise slept through.
bool Hold(std::chrono::milliseconds hold, const StopRequested& stop) {
  const Clock::time_point until = Clock::now() + hold;
  // The stop is looked at before the time left, so even a hold of zero returns false when a stop
  // is already noted.
  while (!stop()) {
    // Rounded up, so 0.4 ms left becomes a 1 ms sleep; rounding down would give 0 and end the hold
    // early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return true;
    relay::os::SleepFor(std::min(left, kHoldSlice));
  }
  return false;
}

class Runner {
 public:
  Runner(BoardLink& link, const TimedSwitch& run, std::chrono::milliseconds timeout,
         const StopRequested& stop)
      : link_(link), run_(run), timeout_(timeout), stop_(stop) {}

  TimedOutcome Run() {
    const Confirmation before =
        Step("reading relay " + std::to_string(run_.relay), ReadGoal(run_.relay));
    if (Ended()) return outcome_;  // nothing was switched yet: nothing to put back
    before_ = *before.relays[static_cast<std::size_t>(run_.relay)];
    SwitchStep(run_.first);
    if (!Ended() && !Hold(run_.hold, stop_)) Stopped(StepName(run_.relay, run_.first) + " held");
    if (!Ended()) SwitchStep(Other(run_.first));
    // The state put back is the one read, not the opposite of `first`: a pulse stopped on a relay
    // that was already on leaves it on. A stop during the final switch comes here too, but one
    // during the read has returned above, with `before_` still empty.
    if (outcome_.result == Outcome::kStopped && before_) PutBack();
    return outcome_;
  }

 private:
  bool Ended() const { return outcome_.result != Outcome::kDone; }

  Confirmation Step(const std::string& name, const Goal& goal) {
    Confirmation confirmation = Confirm(link_, goal, timeout_, stop_);
    // Kept for successful steps too, so a finished run carries its last confirmation. PutBack does
    // not come through here, so `last` and `step` go on describing the interrupted step.
    outcome_.last = confirmation;
    if (confirmation.result == Outcome::kStopped) {
      Stopped(name);
    } else if (confirmation.result != Outcome::kDone) {
      outcome_.result = confirmation.result;
      outcome_.step = name;
    }
    return confirmation;
  }

  void SwitchStep(RelayState state) {
    Step(StepName(run_.relay, state), SwitchGoal(run_.relay, state));
  }

  void Stopped(const std::string& step) {
    outcome_.result = Outcome::kStopped;
    outcome_.step = step;
  }

  // Not interrupted by the stop that called for it: that is why it runs.
  void PutBack() {
    const std::string name = StepName(run_.relay, *before_);
    const Confirmation back =
        Confirm(link_, SwitchGoal(run_.relay, *before_), timeout_, [] { return false; });
    outcome_.restored = back.result == Outcome::kDone;
    outcome_.restore_note =
        outcome_.restored ? name + ", as before" : name + " not confirmed by the board";
  }

  // Held by reference: the link, the run and the stop check must outlive the Runner, which
  // RunTimedSwitch keeps only for one call.
  BoardLink& link_;
  const TimedSwitch& run_;
  const std::chrono::milliseconds timeout_;
  const StopRequested& stop_;
  std::optional<RelayState> before_;
  TimedOutcome outcome_;
};

}  // namespace

TimedSwitch PulseOf(const Request& request) {
  return {request.relay, RelayState::kOn, request.hold};
}

TimedSwitch CycleOf(const Request& request) {
  return {request.relay, RelayState::kOff, request.hold};
}

TimedOutcome RunTimedSwitch(BoardLink& link, const TimedSwitch& run,
                            std::chrono::milliseconds timeout, const StopRequested& stop) {
  return Runner(link, run, timeout, stop).Run();
}

}  // namespace relay::relayctl
