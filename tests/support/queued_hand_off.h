#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

#include "serial/hand_off.h"

namespace relay::testing {

// A hand-off without a window: display steps wait in a queue until whoever
// plays the window's thread runs them (the test's own thread through
// RunPendingSteps, or a WindowThread). Window events posted with PostEvent run
// in the next ProcessMessages, as handlers queued while an operation runs.
class QueuedHandOff : public relay::serial::HandOff {
 public:
  void Synchronize(const std::function<void()>& step) override;
  void ProcessMessages() override;
  void RunPendingSteps() override;

  void PostEvent(std::function<void()> event);
  // Runs steps as they come until `done` holds; false if `limit` passed first.
  bool RunStepsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Blocks until a step is waiting or `limit` passes; true if one is.
  bool WaitForStep(std::chrono::milliseconds limit);
  int ProcessMessagesCalls() const;
  int StepsRun() const;

 private:
  struct Waiting {
    const std::function<void()>* step;
    std::exception_ptr failure;
    bool done = false;
  };

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Waiting*> steps_;
  std::deque<std::function<void()>> events_;
  int process_messages_calls_ = 0;
  int steps_run_ = 0;
};

}  // namespace relay::testing
