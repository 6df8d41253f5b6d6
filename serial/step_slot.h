#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace relay::serial {

// Where a hand-off's reader leaves its display step and waits until the
// window's thread has run it: the part that every window's HandOff shares.
// How the window's thread is told to look (its toolkit's event or message)
// and how either side looks again before it sleeps stay the window's own.
//
// One step at a time: the reader leaves the next step only once the last has
// run. A reader that stops looking and sleeps says so first, and only then
// does the window's thread wake it through the lock; the flag and the mark
// that the step has run are stored and loaded in one total order, so either
// the reader sees the mark or the window's thread sees the flag.
class StepSlot {
 public:
  // Reader side. Leaves `step` for the window's thread; it must live until
  // Finish returns.
  void Leave(const std::function<void()>& step);
  // Reader side. True once the step left has run; cheap enough to spin on.
  bool Ran() const { return done_.load(std::memory_order_acquire); }
  // Reader side. Sleeps until the step left has run.
  void SleepUntilRan();
  // Reader side, once the step has run: throws again what the step threw.
  void Finish();

  // Window side. True while a step waits to be run.
  bool StepWaiting() const { return pending_.load() != nullptr; }
  // Window side. Runs the waiting step, if any, and wakes its reader if it
  // sleeps; an exception the step throws is kept for the reader. True when a
  // step ran.
  bool RunWaitingStep();

 private:
  std::atomic<const std::function<void()>*> pending_{nullptr};
  std::atomic<bool> done_{false};
  std::exception_ptr error_;  // written before done_ is set, read after it is seen
  std::atomic<bool> reader_asleep_{false};
  std::mutex mutex_;
  std::condition_variable step_done_;
};

}  // namespace relay::serial
