#pragma once

#include <atomic>
#include <thread>

#include "tests/support/queued_hand_off.h"

namespace relay::testing {

// Runs a hand-off's steps on a thread of its own as they arrive, like a
// window's message loop, until it is destroyed.
class WindowThread {
 public:
  explicit WindowThread(QueuedHandOff& hand_off);
  ~WindowThread();
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

 private:
  QueuedHandOff& hand_off_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace relay::testing
