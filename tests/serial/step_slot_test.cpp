// The slot every window's hand-off passes a display step through: the step
// runs where the window's thread runs it, its exception reaches the reader
// only, and a reader that went to sleep is woken once the step has run.
#include "serial/step_slot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace relay::serial {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 5s;  // bounds every wait; never reached when all is well

// Runs `reader` on a thread of its own, detached and holding what it uses, so
// that a reader left asleep fails its test instead of hanging the suite.
std::future<void> OnReaderThread(std::function<void()> reader) {
  std::packaged_task<void()> task(std::move(reader));
  std::future<void> returned = task.get_future();
  std::thread(std::move(task)).detach();
  return returned;
}

// True once `holds` does; false when `kPatience` passed first.
template <typename Holds>
bool Eventually(Holds holds) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(StepSlot, RunsTheStepLeftOnceAndOnlyWhenTheWindowRunsIt) {
  StepSlot slot;
  EXPECT_FALSE(slot.StepWaiting());
  EXPECT_FALSE(slot.RunWaitingStep());

  int runs = 0;
  const std::function<void()> step = [&] { ++runs; };
  slot.Leave(step);
  EXPECT_TRUE(slot.StepWaiting());
  EXPECT_FALSE(slot.Ran());
  EXPECT_EQ(runs, 0);

  EXPECT_TRUE(slot.RunWaitingStep());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(slot.Ran());
  EXPECT_FALSE(slot.StepWaiting());
  EXPECT_FALSE(slot.RunWaitingStep());
  EXPECT_EQ(runs, 1);
  EXPECT_NO_THROW(slot.Finish());
}

TEST(StepSlot, AStepsExceptionReachesTheReaderOnceAndNotTheWindow) {
  StepSlot slot;
  const std::function<void()> failing = [] { throw std::runtime_error("display failed"); };
  slot.Leave(failing);
  EXPECT_NO_THROW(EXPECT_TRUE(slot.RunWaitingStep()));
  EXPECT_THROW(slot.Finish(), std::runtime_error);

  // The next step starts clean.
  const std::function<void()> quiet = [] {};
  slot.Leave(quiet);
  slot.RunWaitingStep();
  EXPECT_NO_THROW(slot.Finish());
}

TEST(StepSlot, WakesAReaderThatSleptBeforeTheStepRan) {
  auto slot = std::make_shared<StepSlot>();
  auto ran_on = std::make_shared<std::thread::id>();
  const std::thread::id window = std::this_thread::get_id();
  std::future<void> returned = OnReaderThread([slot, ran_on] {
    const std::function<void()> step = [ran_on] { *ran_on = std::this_thread::get_id(); };
    slot->Leave(step);
    slot->SleepUntilRan();
    slot->Finish();
  });
  ASSERT_TRUE(Eventually([&] { return slot->StepWaiting(); }));
  // Time for the reader to fall asleep, so that the step's end must wake it.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(returned.wait_for(0s), std::future_status::timeout);

  ASSERT_TRUE(slot->RunWaitingStep());
  ASSERT_EQ(returned.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(*ran_on, window);
}

}  // namespace
}  // namespace relay::serial
