#include "window/qt_hand_off.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Runs the window's events until `done` holds or a minute passes. The bound
// only stops a hang: on a busy machine, or built for the sanitizers, twenty
// thousand hand-offs can take many seconds.
bool PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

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
  EXPECT_TRUE(PumpUntil([&] { return returned.load() == kSteps; }));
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
  EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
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
