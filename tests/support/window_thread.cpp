/*
 * Runs the hand-off's steps on a thread of its own until destruction; waiting only 10 ms at a time
 * lets it notice stop_ and be joined.
 */
#include "tests/support/window_thread.h"

#include <chrono>

namespace relay::testing {

WindowThread::WindowThread(QueuedHandOff& hand_off)
    : hand_off_(hand_off), thread_([this] {
        while (!stop_.load()) {
          hand_off_.WaitForStep(std::chrono::milliseconds(10));
          hand_off_.RunPendingSteps();
        }
      }) {}

WindowThread::~WindowThread() {
  stop_.store(true);
  thread_.join();
}

}  // namespace relay::testing
