/*
 * Passes one step at a time from a waiting reader to the window's thread through an atomic
 * pointer, and its completion or exception back.
 */
#include "serial/step_slot.h"

#include <utility>

namespace relay::serial {

void StepSlot::Leave(const std::function<void()>& step) {
  // Cleared before the step is published: afterwards, it could wipe out the mark of a step already
  // run.
  done_.store(false, std::memory_order_relaxed);
  pending_.store(&step);
}

void StepSlot::SleepUntilRan() {
  std::unique_lock lock(mutex_);
  reader_asleep_.store(true);
  step_done_.wait(lock, [this] { return done_.load(); });
  reader_asleep_.store(false, std::memory_order_relaxed);
}

void StepSlot::Finish() {
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

bool StepSlot::RunWaitingStep() {
  const std::function<void()>* step = pending_.exchange(nullptr);
  if (step == nullptr) return false;
  try {
    (*step)();
  } catch (...) {
    error_ = std::current_exception();
  }
  done_.store(true);
  if (reader_asleep_.load()) {
    // Without the lock, the notify could fall between the reader's check and its sleep.
    std::lock_guard lock(mutex_);
    step_done_.notify_one();
  }
  return true;
}

}  // namespace relay::serial
