#pragma once

// The window's thread for a program that has no window: a thread of its own
// that runs posted steps one at a time, in order, and the reader's display
// steps as the hand-off wants them (the reader blocked until its step has
// run). Steps may also be posted for a later time. Everything a window's
// thread would own is then owned by this thread's steps.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "serial/hand_off.h"

namespace relay::serial {

class StepThread : public HandOff {
 public:
  using Clock = std::chrono::steady_clock;
  // Told of an exception that left a posted step, on the thread; the thread
  // goes on with the next step.
  using FailureHandler = std::function<void(std::exception_ptr)>;

  explicit StepThread(FailureHandler on_failure = {});
  // Stop, if not done yet.
  ~StepThread() override;
  StepThread(const StepThread&) = delete;
  StepThread& operator=(const StepThread&) = delete;

  // Runs `step` on the thread once the steps before it have run; from any
  // thread. Dropped once the thread is stopping.
  void Post(std::function<void()> step);
  // Runs `step` at `when` or soon after, between other steps.
  void PostAt(Clock::time_point when, std::function<void()> step);
  // Runs `step` on the thread and waits for it; its exception is thrown
  // here. Not from the thread itself. False, `step` not run, once stopping.
  bool RunAndWait(const std::function<void()>& step);
  // Runs what was posted before now, drops the steps posted for later, and
  // ends the thread.
  void Stop();

  void Synchronize(const std::function<void()>& step) override;
  void ProcessMessages() override;
  void RunPendingSteps() override;

 private:
  struct Entry {
    std::function<void()> step;
    bool display = false;  // a reader's display step
  };
  bool Enqueue(std::function<void()> step, bool display);
  bool RunAndWaitAs(const std::function<void()>& step, bool display);
  void Loop();
  bool WaitForWork(std::unique_lock<std::mutex>& lock);
  void MoveDueSteps();
  bool RunOne(std::unique_lock<std::mutex>& lock, bool display_only);

  const FailureHandler on_failure_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> queue_;
  std::multimap<Clock::time_point, std::function<void()>> later_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace relay::serial
