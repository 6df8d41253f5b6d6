#include "relayctl/busy_wait.h"

#include <gtest/gtest.h>

namespace relay::relayctl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::error_code kBusy = std::make_error_code(std::errc::device_or_resource_busy);
const std::error_code kMissing = std::make_error_code(std::errc::no_such_file_or_directory);

// An open that is busy for the first `busy_tries` attempts, then gives `then`.
struct Attempts {
  int busy_tries;
  std::error_code then;
  int made = 0;
  std::error_code operator()() { return ++made <= busy_tries ? kBusy : then; }
};

bool NeverStop() { return false; }

TEST(RetryWhileBusy, TriesAgainOnlyWhileThePortIsBusyAndTheWaitLasts) {
  const struct {
    Attempts attempts;
    std::chrono::milliseconds wait;
    std::error_code result;
    int made;
  } cases[] = {
      {{0, {}}, 0ms, {}, 1},              // free at once
      {{3, {}}, 10s, {}, 4},              // free after three busy tries
      {{0, kMissing}, 10s, kMissing, 1},  // not busy: no point waiting
      {{2, kMissing}, 10s, kMissing, 3},  // gone while waited for
      {{1000000, {}}, 0ms, kBusy, 1},     // no wait asked for
  };
  for (auto row : cases) {
    EXPECT_EQ(RetryWhileBusy(std::ref(row.attempts), row.wait, NeverStop), row.result);
    EXPECT_EQ(row.attempts.made, row.made);
  }
}

// A port held for the whole wait: a tenth of a second between tries at most,
// so a 300 ms wait makes a handful rather than thousands, and ends once the
// wait is over.
TEST(RetryWhileBusy, SleepsBetweenTriesAndEndsWhenTheWaitIsOver) {
  Attempts always_busy{1000000, {}};
  const auto started = Clock::now();
  EXPECT_EQ(RetryWhileBusy(std::ref(always_busy), 300ms, NeverStop), kBusy);
  EXPECT_GE(Clock::now() - started, 300ms);
  EXPECT_GE(always_busy.made, 2);
  EXPECT_LE(always_busy.made, 20);
}

TEST(RetryWhileBusy, AStopEndsTheWait) {
  Attempts always_busy{1000000, {}};
  EXPECT_EQ(RetryWhileBusy(std::ref(always_busy), 1h, [&] { return always_busy.made >= 3; }),
            kBusy);
  EXPECT_EQ(always_busy.made, 3);
}

}  // namespace
}  // namespace relay::relayctl
