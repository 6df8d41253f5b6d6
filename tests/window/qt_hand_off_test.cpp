#include "window/qt_hand_off.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/event_pump.h"

namespace {

using test_support::PumpEventsUntil;

// The bound only stops a hang: on a busy machine, or built for the
// sanitizers, twenty thousand hand-offs can take many seconds.
constexpr auto kHangLimit = std::chrono::minutes(1);

TEST(QtHandOff, RunsEveryStepOnTheWindowThreadInOrderWhileTheReaderWaits) {
  QtHandOff handOff;
  constexpr int kSteps = 20000;
  const std::thread::id window = std::this_thread::get_id();
  std::vector<int> ran;
  ran.reserve(kSteps);
  std::atomic<int> returned{0};
  std::atomic<bool> all_on_window{true}, oneAtATime{true};

  std::thread reader([&] {
    for (int i = 0; i < kSteps; ++i) {
      handOff.Synchronize([&, i] {
        if (std::this_thread::get_id() != window) all_on_window = false;
        // The reader is still inside this Synchronize, and out of the last.
        if (returned.load() != i) oneAtATime = false;
        ran.push_back(i);
      });
      returned.fetch_add(1);
    }
  });
  EXPECT_TRUE(PumpEventsUntil([&] { return returned.load() == kSteps; }, kHangLimit));
  reader.join();

  ASSERT_EQ(ran.size(), static_cast<std::size_t>(kSteps));
  for (int i = 0; i < kSteps; ++i) ASSERT_EQ(ran[i], i);
  EXPECT_TRUE(all_on_window);
  EXPECT_TRUE(oneAtATime);
}

TEST(QtHandOff, AStepsExceptionReachesTheReader) {
  QtHandOff hand_off;
  std::atomic<bool> caught{false}, finished{false};
  std::thread reader([&] {
    try {
      hand_off.Synchronize([] { throw std::runtime_error("display failed"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    hand_off.Synchronize([] {});  // and the next step still runs
    finished = true;
  });
  EXPECT_TRUE(PumpEventsUntil([&] { return finished.load(); }, kHangLimit));
  reader.join();
  EXPECT_TRUE(caught);
}

TEST(QtHandOff, PendingStepsRunWithoutTheEventLoop) {
  QtHandOff hand_off;
  std::atomic<bool> finished{false};
  int value = 0;
  std::thread reader([&] {
    hand_off.Synchronize([&] { value = 7; });
    finished = true;
  });
  // Only the waiting step runs here, as a closing connection needs.
  QElapsedTimer timer;
  timer.start();
  while (!finished && timer.elapsed() < 5000) hand_off.RunPendingSteps();
  reader.join();
  EXPECT_EQ(value, 7);
}

}  // namespace
