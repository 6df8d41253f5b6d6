/*
 * Blocks the calling thread for a positive duration; zero or less only yields.
 */
#include <thread>

#include "os/sleep.h"

namespace relay::os {

void SleepFor(std::chrono::milliseconds duration) {
  if (duration.count() <= 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(duration);
}

}  // namespace relay::os
