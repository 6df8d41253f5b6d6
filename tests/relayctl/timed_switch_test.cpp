/*
 * Drives RunTimedSwitch against LogicLink, an in-memory link whose Send hands each command to the
 * simulated board and queues the board's reply for Receive to return. Each test then compares
 * three things: the outcome, the exact commands sent, and the relay mask the board ended with.
 * Silence and stops are timed by counting commands rather than by the clock, so a test can place
 * them at a chosen step of the run.
 */
#include "relayctl/timed_switch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "sim/board_logic.h"

namespace relay::relayctl {
namespace {

using namespace std::chrono_literals;
using relay::RelayState;

// The board's own firmware logic behind the link: it answers what is sent,
// unless told to go quiet after some commands; a test may watch each command
// go out.
class LogicLink : public BoardLink {
 public:
  explicit LogicLink(relay::sim::RelayMask initial, relay::sim::AllOffStatus all_off)
      : logic(initial, all_off) {}

  // The command is recorded before on_send runs, so the count passed on already includes it: the
  // first command gives 1. A command the board ignores still returns true, so the run meets a
  // missing reply and not a failed write.
  bool Send(std::string_view bytes) override {
    sent.emplace_back(bytes);
    if (on_send) on_send(sent.size());
    // With unanswered at 0 nothing is skipped, because sent holds at least one entry here. A
    // skipped command never reaches the logic, so the mask stays unchanged as well as the reply
    // missing.
    if (answers_left > 0 && sent.size() != unanswered) {
      --answers_left;
      pending_ += logic.Feed(bytes);
    }
    return true;
  }

  std::size_t Receive(std::span<std::uint8_t> into) override {
    // The short sleep keeps a caller that polls for a reply from spinning.
    if (pending_.empty()) {
      std::this_thread::sleep_for(1ms);
      return 0;
    }
    const std::size_t count = std::min(into.size(), pending_.size());
    std::memcpy(into.data(), pending_.data(), count);
    // Only what was copied is dropped; a reply longer than the caller's buffer continues on the
    // next call.
    pending_.erase(0, count);
    return count;
  }

  relay::sim::BoardLogic logic;
  std::vector<std::string> sent;
  int answers_left = 1000;
  std::size_t unanswered = 0;  // the one command (counted from 1) the board ignores
  std::function<void(std::size_t)> on_send;

 private:
  std::string pending_;
};

constexpr relay::sim::AllOffStatus kFirmwares[] = {relay::sim::AllOffStatus::kAllOffFrame,
                                                   relay::sim::AllOffStatus::kStatusFrame};

TimedSwitch Pulse(int relay, std::chrono::milliseconds hold) {
  return {relay, RelayState::kOn, hold};
}
TimedSwitch Cycle(int relay, std::chrono::milliseconds hold) {
  return {relay, RelayState::kOff, hold};
}

bool NeverStop() { return false; }

// A run ends opposite to its first switch, whatever the relay was before. Pulse(0) on a relay
// already on ends with mask 0, and Cycle(3) on one that was off leaves it on.
TEST(TimedSwitch, PulseAndCycleReadThenSwitchAroundTheHold) {
  const struct {
    TimedSwitch run;
    relay::sim::RelayMask before;
    std::vector<std::string> sent;
    relay::sim::RelayMask after;
  } cases[] = {
      {Pulse(2, 30ms), 0, {"#TST", "#R21", "#R20"}, 0},
      {Pulse(0, 1ms), relay::sim::RelayBit(0), {"#TST", "#R01", "#R00"}, 0},
      {Cycle(2, 30ms), relay::sim::RelayBit(2), {"#TST", "#R20", "#R21"}, relay::sim::RelayBit(2)},
      {Cycle(3, 1ms), 0, {"#TST", "#R30", "#R31"}, relay::sim::RelayBit(3)},
  };
  for (const relay::sim::AllOffStatus firmware : kFirmwares) {
    for (const auto& row : cases) {
      LogicLink link(row.before, firmware);
      const auto started = std::chrono::steady_clock::now();
      const TimedOutcome outcome = RunTimedSwitch(link, row.run, 1s, NeverStop);
      EXPECT_GE(std::chrono::steady_clock::now() - started, row.run.hold);
      EXPECT_EQ(outcome.result, Outcome::kDone);
      EXPECT_EQ(link.sent, row.sent);
      EXPECT_EQ(link.logic.Mask(), row.after);
    }
  }
}

// A board that stops answering at a step: the run ends there and names it.
TEST(TimedSwitch, AStepTheBoardDoesNotConfirmEndsTheRunAndIsNamed) {
  // The answers run out one step later in each row. With 1, "#TST" is answered and "#R11" is not,
  // so the step named is "relay 1 on" after two commands.
  const struct {
    int answers;
    std::string step;
    std::size_t sent;
  } cases[] = {{0, "reading relay 1", 1}, {1, "relay 1 on", 2}, {2, "relay 1 off", 3}};
  for (const auto& row : cases) {
    LogicLink link(0, relay::sim::AllOffStatus::kStatusFrame);
    link.answers_left = row.answers;
    const TimedOutcome outcome = RunTimedSwitch(link, Pulse(1, 1ms), 50ms, NeverStop);
    EXPECT_EQ(outcome.result, Outcome::kNoReply) << "the failed step's outcome";
    EXPECT_EQ(outcome.step, row.step);
    EXPECT_EQ(outcome.last.result, Outcome::kNoReply);
    EXPECT_EQ(link.sent.size(), row.sent) << "nothing is sent after the failed step";
  }
}

// Stopped at each point of the run, the relay ends as it was before it.
TEST(TimedSwitch, AStopPutsTheRelayBackAsItWasBeforeTheRun) {
  // The 1h rows finish only if a stop cuts the hold short. Putting back follows the state read at
  // the start, not the opposite of the switch: a pulse on a relay already on sends "#R21" twice.
  // In the last row the third command is ignored, so "#R30" goes out again, and that fourth one is
  // answered.
  const struct {
    TimedSwitch run;
    relay::sim::RelayMask before;
    std::size_t stop_after_sends;  // the stop comes once this many commands went out
    std::size_t unanswered;        // that command, when the board ignores it
    std::string step;
    std::vector<std::string> sent;
  } cases[] = {
      {Cycle(2, 1h), relay::sim::RelayBit(2), 2, 0, "relay 2 off held", {"#TST", "#R20", "#R21"}},
      {Pulse(2, 1h), 0, 2, 0, "relay 2 on held", {"#TST", "#R21", "#R20"}},
      {Pulse(2, 1h), relay::sim::RelayBit(2), 2, 0, "relay 2 on held", {"#TST", "#R21", "#R21"}},
      // Interrupted while the board had not yet confirmed the switch.
      {Cycle(1, 1ms), relay::sim::RelayBit(1), 2, 2, "relay 1 off", {"#TST", "#R10", "#R11"}},
      {Pulse(3, 1ms), 0, 3, 3, "relay 3 off", {"#TST", "#R31", "#R30", "#R30"}},
  };
  for (const auto& row : cases) {
    LogicLink link(row.before, relay::sim::AllOffStatus::kStatusFrame);
    link.unanswered = row.unanswered;
    bool stop = false;
    // Once set, the stop stays set, so the commands that put the relay back are sent while it is
    // still asked for.
    link.on_send = [&](std::size_t sends) { stop = stop || sends == row.stop_after_sends; };
    const TimedOutcome outcome = RunTimedSwitch(link, row.run, 1s, [&] { return stop; });
    EXPECT_EQ(outcome.result, Outcome::kStopped);
    EXPECT_EQ(outcome.step, row.step);
    EXPECT_TRUE(outcome.restored) << outcome.restore_note;
    EXPECT_EQ(link.sent, row.sent);
    EXPECT_EQ(link.logic.Mask(), row.before);
  }
}

// The stop is there from the first check, so not even the "#TST" that reads the relays goes out.
// Here restored is false because there was nothing to put back.
TEST(TimedSwitch, AStopBeforeAnythingWasSwitchedPutsNothingBack) {
  LogicLink link(0, relay::sim::AllOffStatus::kAllOffFrame);
  const TimedOutcome outcome = RunTimedSwitch(link, Pulse(0, 1h), 1s, [] { return true; });
  EXPECT_EQ(outcome.result, Outcome::kStopped);
  EXPECT_FALSE(outcome.restored);
  EXPECT_TRUE(link.sent.empty());
}

}  // namespace
}  // namespace relay::relayctl
