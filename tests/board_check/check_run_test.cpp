// The checks and their run against boards played in the test's own process:
// the simulator's firmware logic, or a firmware of the test's own, behind a
// link that hands their replies over at once.
#include "board_check/check_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "board_check/checks.h"
#include "sim/board_logic.h"

namespace relay::board_check {
namespace {

using namespace std::chrono_literals;

struct PlayedBoard {
  sim::BoardLogic logic;
  // What the firmware answers to the bytes of one write; the simulator's
  // logic unless a test plays another.
  std::function<std::string(std::string_view)> firmware = [this](std::string_view bytes) {
    return logic.Feed(bytes);
  };
  std::size_t writes = 0;
  std::vector<std::string> opened_at;  // the speed of each open after the first
};

class PlayedLink : public relayctl::BoardLink {
 public:
  PlayedLink(std::shared_ptr<PlayedBoard> board, bool hears)
      : board_(std::move(board)), hears_(hears) {}

  bool Send(std::string_view bytes) override {
    ++board_->writes;
    if (hears_) pending_ += board_->firmware(bytes);
    return true;
  }

  // As a quiet port: a short wait for nothing, never a spin.
  std::size_t Receive(std::span<std::uint8_t> into) override {
    if (pending_.empty()) {
      std::this_thread::sleep_for(2ms);
      return 0;
    }
    const std::size_t count = std::min(into.size(), pending_.size());
    std::copy_n(pending_.begin(), count, into.begin());
    pending_.erase(0, count);
    return count;
  }

 private:
  std::shared_ptr<PlayedBoard> board_;
  bool hears_;
  std::string pending_;
};

// A session on `board`; reopened at a speed in `deaf_at`, it hears nothing.
BoardSession SessionOn(
    const std::shared_ptr<PlayedBoard>& board, relayctl::StopRequested stop = [] { return false; },
    std::set<std::string> deaf_at = {}) {
  return BoardSession(
      std::make_unique<PlayedLink>(board, true),
      [board,
       deaf_at](const std::string& baud) -> std::variant<BoardSession::Link, std::error_code> {
        board->opened_at.push_back(baud);
        return std::make_unique<PlayedLink>(board, !deaf_at.contains(baud));
      },
      std::move(stop));
}

std::shared_ptr<PlayedBoard> Board(sim::RelayMask initial) {
  auto board = std::make_shared<PlayedBoard>();
  board->logic.SetMask(initial);
  return board;
}

// Status frames with the bits of relays 1 and 2 (values 4 and 2) swapped.
std::string SwapRelays1And2(std::string replies) {
  for (std::size_t at = replies.find("@TS"); at != std::string::npos && at + 3 < replies.size();
       at = replies.find("@TS", at + 4)) {
    const int mask = replies[at + 3] - 0x40;
    const int swapped = (mask & 0b1001) | ((mask & 0b0100) >> 1) | ((mask & 0b0010) << 1);
    replies[at + 3] = static_cast<char>(0x40 + swapped);
  }
  return replies;
}

std::map<std::string, Verdict> Verdicts(const RunOutcome& outcome) {
  std::map<std::string, Verdict> verdicts;
  for (const CheckResult& result : outcome.results) verdicts[result.name] = result.verdict;
  return verdicts;
}

constexpr sim::RelayMask kRelay1 = 0b0100;

TEST(CheckRun, TheGoodFirmwarePassesEveryCheckAndIsLeftAsFound) {
  auto board = Board(0b0110);
  BoardSession session = SessionOn(board);
  const RunOutcome outcome = RunChecks(session, {.keep_going = true});
  EXPECT_EQ(outcome.results.size(), 11u);
  for (const CheckResult& result : outcome.results)
    EXPECT_EQ(result.verdict, Verdict::kPass) << result.name << ": " << result.meaning;
  EXPECT_EQ(outcome.end, RunEnd::kFinished);
  ASSERT_TRUE(outcome.put_back.has_value());
  EXPECT_TRUE(outcome.put_back->confirmed);
  EXPECT_EQ(outcome.put_back->relays, 0b0110);
  EXPECT_EQ(board->logic.Mask(), 0b0110);
  for (int number = 1; number <= 11; ++number)
    EXPECT_EQ(outcome.results[number - 1].number, number);
}

// Found with relay 1 on, the board says relay 2 is; learnt from switching one
// relay at a time, the order puts relay 1 back on, not relay 2.
TEST(CheckRun, SwappedStatusBitsAreNamedAndTheRelaysStillGoBackRight) {
  auto board = Board(kRelay1);
  board->firmware = [logic = &board->logic](std::string_view bytes) {
    return SwapRelays1And2(logic->Feed(bytes));
  };
  BoardSession session = SessionOn(board);
  const RunOutcome outcome = RunChecks(session, {.keep_going = true});
  const std::map<std::string, Verdict> verdicts = Verdicts(outcome);
  for (const auto& [name, verdict] : verdicts)
    EXPECT_EQ(verdict, name == "relay-commands" ? Verdict::kFail : Verdict::kPass) << name;
  const std::string& meaning = outcome.results[1].meaning;
  EXPECT_NE(meaning.find("the status bits are relays 1 and 2 swapped"), std::string::npos)
      << meaning;
  EXPECT_NE(meaning.find("the window will show relay 2 where relay 1 is and relay 1 where relay "
                         "2 is"),
            std::string::npos)
      << meaning;
  ASSERT_TRUE(outcome.put_back.has_value());
  EXPECT_TRUE(outcome.put_back->confirmed);
  EXPECT_EQ(outcome.put_back->relays, kRelay1);
  EXPECT_EQ(board->logic.Mask(), kRelay1);
}

TEST(CheckRun, StopsAtTheFirstFailureAndStillPutsTheRelaysBack) {
  auto board = Board(kRelay1);
  board->firmware = [logic = &board->logic](std::string_view bytes) {
    return SwapRelays1And2(logic->Feed(bytes));
  };
  BoardSession session = SessionOn(board);
  const RunOutcome outcome = RunChecks(session, {});
  EXPECT_EQ(outcome.end, RunEnd::kStoppedAtFailure);
  ASSERT_EQ(outcome.results.size(), 2u);
  EXPECT_EQ(outcome.results[1].verdict, Verdict::kFail);
  EXPECT_EQ(outcome.not_run,
            (std::vector<std::string>{"all-relays", "repeat", "only-frames", "reply-time",
                                      "back-to-back", "split", "noise", "burst", "reopen"}));
  EXPECT_EQ(board->logic.Mask(), kRelay1);
}

// Asked to stop in the middle, the run ends the check it is in and puts
// back the relays the checks had switched.
TEST(CheckRun, AStopEndsTheRunAndPutsTheRelaysBack) {
  auto board = Board(0b1001);
  BoardSession session = SessionOn(board, [&] { return board->writes >= 12; });
  const RunOutcome outcome = RunChecks(session, {.keep_going = true});
  EXPECT_EQ(outcome.end, RunEnd::kInterrupted);
  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_EQ(outcome.results[0].name, "status");
  EXPECT_EQ(outcome.not_run.size(), 10u);
  ASSERT_TRUE(outcome.put_back.has_value());
  EXPECT_TRUE(outcome.put_back->confirmed);
  EXPECT_EQ(board->logic.Mask(), 0b1001);
}

// Nothing can be checked of a board that gives no status, even when asked
// to keep going, and nothing was switched that needs putting back.
TEST(CheckRun, ABoardThatSaysNothingEndsTheRunAtTheStatus) {
  auto board = Board(0);
  board->firmware = [](std::string_view) { return std::string(); };
  BoardSession session = SessionOn(board);
  const RunOutcome outcome = RunChecks(session, {.keep_going = true});
  EXPECT_EQ(outcome.end, RunEnd::kNoStatus);
  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_EQ(outcome.results[0].verdict, Verdict::kFail);
  EXPECT_EQ(outcome.not_run.size(), 10u);
  EXPECT_FALSE(outcome.state_read);
  EXPECT_FALSE(outcome.put_back.has_value());
  EXPECT_EQ(board->writes, 1u);
}

// A firmware that toggles a relay on "on" rather than switching it on: a
// second press before the reply turns the relay off again.
TEST(CheckRepeat, FailsAFirmwareThatToggles) {
  auto board = Board(0);
  board->firmware = [logic = &board->logic](std::string_view bytes) {
    const std::string command(bytes);
    if (command.size() == 4 && command.starts_with("#R") && command[3] == '1') {
      const sim::RelayMask bit = sim::RelayBit(command[2] - '0');
      logic->SetMask(static_cast<sim::RelayMask>(logic->Mask() ^ bit));
      return "@" + command.substr(1);
    }
    return logic->Feed(bytes);
  };
  BoardSession session = SessionOn(board);
  Findings findings;
  const CheckResult result = CheckRepeat(session, findings);
  EXPECT_EQ(result.verdict, Verdict::kFail);
  EXPECT_NE(result.meaning.find("the second \"#R11\" changed the status"), std::string::npos)
      << result.meaning;
}

// Each speed of the window's list in turn, then back to the one the check
// runs at.
TEST(CheckBauds, ListsTheSpeedsThatAnswerAndReturnsToItsOwn) {
  auto board = Board(0);
  BoardSession session = SessionOn(board, [] { return false; }, {"1200"});
  Findings findings;
  findings.baud = "57600";
  const CheckResult result = CheckBauds(session, findings);
  EXPECT_EQ(result.verdict, Verdict::kPass);
  EXPECT_EQ(result.received, "a status at 2400, 4800, 9600, 19200, 38400, 57600 and 115200 baud");
  EXPECT_EQ(board->opened_at, (std::vector<std::string>{"1200", "2400", "4800", "9600", "19200",
                                                        "38400", "57600", "115200", "57600"}));
}

}  // namespace
}  // namespace relay::board_check
