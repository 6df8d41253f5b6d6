/*
 * Runs steps on one owned thread from a queue that other threads fill. Timed steps wait in a map
 * sorted by time and join the queue's end once due, behind whatever is already there. One mutex
 * guards the queue, the map and the stop flag; it is released while a step runs, so a step may
 * itself post more or run pending ones.
 */
#include "serial/step_thread.h"

#include <future>
#include <utility>

namespace relay::serial {

StepThread::StepThread(FailureHandler on_failure)
    : on_failure_(std::move(on_failure)), thread_([this] { Loop(); }) {}

StepThread::~StepThread() { Stop(); }

void StepThread::Post(std::function<void()> step) { Enqueue(std::move(step), false); }

void StepThread::PostAt(Clock::time_point when, std::function<void()> step) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    later_.emplace(when, std::move(step));
  }
  changed_.notify_all();
}

bool StepThread::RunAndWait(const std::function<void()>& step) { return RunAndWaitAs(step, false); }

void StepThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    later_.clear();
  }
  changed_.notify_all();
  // No longer joinable on a second call, such as the destructor's after an explicit Stop.
  if (thread_.joinable()) thread_.join();
}

void StepThread::Synchronize(const std::function<void()>& step) { RunAndWaitAs(step, true); }

void StepThread::ProcessMessages() {
  std::unique_lock lock(mutex_);
  // Timed steps that fall due meanwhile stay in the map until Loop looks again.
  while (RunOne(lock, false)) {
  }
}

void StepThread::RunPendingSteps() {
  std::unique_lock lock(mutex_);
  // Display steps are taken even from behind posted ones, which keep their order in the queue.
  while (RunOne(lock, true)) {
  }
}

// A display step is taken even while stopping: its reader waits for it, and
// the steps that stop the reader run before the thread ends.
bool StepThread::Enqueue(std::function<void()> step, bool display) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !display) return false;
    queue_.push_back({std::move(step), display});
  }
  changed_.notify_all();
  return true;
}

bool StepThread::RunAndWaitAs(const std::function<void()>& step, bool display) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  const bool queued = Enqueue(
      [&] {
        // Caught here, so that the exception reaches the waiting caller and not the failure
        // handler.
        try {
          step();
          done.set_value();
        } catch (...) {
          done.set_exception(std::current_exception());
        }
      },
      display);
  if (!queued) return false;
  finished.get();
  return true;
}

void StepThread::Loop() {
  std::unique_lock lock(mutex_);
  while (WaitForWork(lock)) RunOne(lock, false);
}

// False once stopping with nothing left to run.
bool StepThread::WaitForWork(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    MoveDueSteps();
    if (!queue_.empty()) return true;
    if (stopping_) return false;
    if (later_.empty()) {
      changed_.wait(lock);
    } else {
      // A copy: wait_until reads its deadline again after waking, and Stop
      // may have emptied the map by then.
      const Clock::time_point next = later_.begin()->first;
      changed_.wait_until(lock, next);
    }
  }
}

void StepThread::MoveDueSteps() {
  const Clock::time_point now = Clock::now();
  // With steps due at 10 and 20 ms and the clock at 25, both move, the earlier first; equal times
  // keep their posting order.
  while (!later_.empty() && later_.begin()->first <= now) {
    queue_.push_back({std::move(later_.begin()->second), false});
    later_.erase(later_.begin());
  }
}

bool StepThread::RunOne(std::unique_lock<std::mutex>& lock, bool display_only) {
  auto next = queue_.begin();
  while (display_only && next != queue_.end() && !next->display) ++next;
  if (next == queue_.end()) return false;
  // Moved out and erased before unlocking, since a push by another thread invalidates the deque's
  // iterators.
  std::function<void()> step = std::move(next->step);
  queue_.erase(next);
  lock.unlock();
  try {
    step();
  } catch (...) {
    if (on_failure_) on_failure_(std::current_exception());
  }
  lock.lock();
  return true;
}

}  // namespace relay::serial
