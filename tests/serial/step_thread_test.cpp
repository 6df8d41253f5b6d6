#include "serial/step_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace relay::serial {
namespace {

using namespace std::chrono_literals;

// The thread waits for a step posted for later with that step's time as its
// deadline; a stop drops the step while the thread still waits on it.
TEST(StepThread, AStopWhileWaitingForALaterStepDropsIt) {
  std::atomic<bool> ran{false};
  {
    StepThread thread;
    thread.PostAt(StepThread::Clock::now() + 1h, [&] { ran = true; });
    // The thread is waiting once a step posted after the later one has run.
    EXPECT_TRUE(thread.RunAndWait([] {}));
    std::this_thread::sleep_for(10ms);
    thread.Stop();
  }
  EXPECT_FALSE(ran);
}

TEST(StepThread, ALaterStepRunsWhenDueAndInOrderWithOthers) {
  StepThread thread;
  std::atomic<int> order{0};
  std::atomic<int> later_seen{-1};
  thread.PostAt(StepThread::Clock::now() + 20ms, [&] { later_seen = order++; });
  thread.Post([&] { order++; });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (later_seen < 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(later_seen, 1);
}

}  // namespace
}  // namespace relay::serial
