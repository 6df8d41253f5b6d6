#pragma once

#include <chrono>

namespace relay::os {

// Sleeps the calling thread; zero gives up the rest of its time slice.
void SleepFor(std::chrono::milliseconds duration);

}  // namespace relay::os
