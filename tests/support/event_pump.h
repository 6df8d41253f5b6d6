#pragma once

// Letting the window's events run from a test or benchmark that has no event
// loop of its own running: every wait ends when its condition holds, and is
// bounded unless asked otherwise.

#include <chrono>
#include <functional>

namespace relay::testing {

// For a benchmark that waits as long as its work takes.
inline constexpr auto kNoLimit = std::chrono::milliseconds::max();

// Runs the window's events until `done` holds; false if `limit` passes first.
// Sleeps while no event comes, yet looks at `done` at least every
// millisecond, for conditions that other threads change.
bool PumpEventsUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));

// Runs the window's events for `span`, for checks that nothing happens.
void PumpEventsFor(std::chrono::milliseconds span);

}  // namespace relay::testing
