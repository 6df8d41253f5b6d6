#pragma once

// What a test can observe of its own process from outside: descriptors,
// threads and CPU time, to show that nothing leaks or spins.

#include <chrono>
#include <cstddef>

namespace relay::testing {

std::size_t OpenDescriptors();
std::size_t RunningThreads();

// User and system CPU time of the whole process so far.
std::chrono::microseconds ProcessCpuTime();

// The share of one core the process used over `span` while the caller slept:
// with the caller asleep, that is the other threads' (the reader's) share.
double CpuShareWhileSleeping(std::chrono::milliseconds span);

}  // namespace relay::testing
