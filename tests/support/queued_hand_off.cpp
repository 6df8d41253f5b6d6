/*
 * Passes steps from a calling thread to the thread that runs them, through a queue under one
 * mutex. Synchronize queues a step and blocks until RunPendingSteps has run it, then rethrows what
 * the step threw. One condition variable serves both directions: a step has come, or a step is
 * done. Synchronize has no time limit, so some other thread must keep running steps.
 */
#include "tests/support/queued_hand_off.h"

#include <algorithm>

namespace relay::testing {

void QueuedHandOff::Synchronize(const std::function<void()>& step) {
  // The queue points at this stack object, which stays alive because the call does not return
  // before done is set.
  Waiting waiting{&step, nullptr};
  std::unique_lock lock(mutex_);
  steps_.push_back(&waiting);
  changed_.notify_all();
  changed_.wait(lock, [&] { return waiting.done; });
  if (waiting.failure) std::rethrow_exception(waiting.failure);
}

void QueuedHandOff::ProcessMessages() {
  std::deque<std::function<void()>> events;
  {
    std::lock_guard lock(mutex_);
    ++process_messages_calls_;
    // Taken out whole so that events run without the lock; an event posted by one of them waits
    // for the next call.
    events.swap(events_);
  }
  for (auto& event : events) event();
  RunPendingSteps();
}

void QueuedHandOff::RunPendingSteps() {
  std::unique_lock lock(mutex_);
  while (!steps_.empty()) {
    Waiting* waiting = steps_.front();
    steps_.pop_front();
    // Unlocked while the step runs, so the step may itself call into this object.
    lock.unlock();
    std::exception_ptr failure;
    try {
      (*waiting->step)();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    // Set under the lock, with done last: once the lock is released the waiter may return and its
    // object is gone.
    waiting->failure = failure;
    waiting->done = true;
    ++steps_run_;
    changed_.notify_all();
  }
}

void QueuedHandOff::PostEvent(std::function<void()> event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
}

bool QueuedHandOff::RunStepsUntil(const std::function<bool()>& done,
                                  std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // At most 10 ms at a time, so that done is asked again even when no step comes.
    WaitForStep(std::min(left, std::chrono::milliseconds(10)));
    RunPendingSteps();
  }
  return true;
}

bool QueuedHandOff::WaitForStep(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return !steps_.empty(); });
}

int QueuedHandOff::ProcessMessagesCalls() const {
  std::lock_guard lock(mutex_);
  return process_messages_calls_;
}

int QueuedHandOff::StepsRun() const {
  std::lock_guard lock(mutex_);
  return steps_run_;
}

}  // namespace relay::testing
