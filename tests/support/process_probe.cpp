/*
 * Counts descriptors and threads as entries of folders under /proc/self, and takes CPU time from
 * getrusage. The CPU share is the difference of two such readings divided by the wall time between
 * them.
 */
#include "tests/support/process_probe.h"

#include <sys/resource.h>

#include <filesystem>
#include <iterator>
#include <thread>

#include "tests/support/throw_errno.h"

namespace relay::testing {
namespace {

// The iterator that walks /proc/self/fd holds a descriptor itself, so that count includes it;
// compare two counts rather than trusting one alone.
std::size_t CountEntries(const char* dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                std::filesystem::directory_iterator()));
}

}  // namespace

std::size_t OpenDescriptors() { return CountEntries("/proc/self/fd"); }
std::size_t RunningThreads() { return CountEntries("/proc/self/task"); }

std::chrono::microseconds ProcessCpuTime() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) ThrowErrno("getrusage");
  const auto to_micros = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return to_micros(usage.ru_utime) + to_micros(usage.ru_stime);
}

double CpuShareWhileSleeping(std::chrono::milliseconds span) {
  const auto cpu_before = ProcessCpuTime();
  const auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  const auto cpu = ProcessCpuTime() - cpu_before;
  // Measured rather than taken as span, since sleep_for may sleep longer. With 5 ms of CPU over
  // 100 ms of wall time the share is 0.05; several busy threads can take it above 1.
  const auto wall = std::chrono::steady_clock::now() - wall_before;
  return std::chrono::duration<double>(cpu).count() / std::chrono::duration<double>(wall).count();
}

}  // namespace relay::testing
