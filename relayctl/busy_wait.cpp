/*
 * Repeats an attempt while it fails as busy, doubling the pause and asking for a stop after each
 * try, so one try is made in any case.
 */
#include "relayctl/busy_wait.h"

#include <algorithm>

#include "os/sleep.h"

namespace relay::relayctl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kFirstPause{5};
constexpr std::chrono::milliseconds kLongestPause{100};

bool IsBusy(std::error_code why) { return why == std::errc::device_or_resource_busy; }

}  // namespace

std::error_code RetryWhileBusy(const std::function<std::error_code()>& attempt,
                               std::chrono::milliseconds wait, const StopRequested& stop) {
  const Clock::time_point deadline = Clock::now() + wait;
  std::chrono::milliseconds pause = kFirstPause;
  for (;;) {
    const std::error_code why = attempt();
    if (!IsBusy(why) || stop()) return why;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return why;
    // With 30 ms left a pause of 40 is cut to 30, so the last try falls at the deadline.
    relay::os::SleepFor(std::min({pause, left}));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace relay::relayctl
