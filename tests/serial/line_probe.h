#pragma once

// What a test can observe of a port from outside: the pseudo-terminal's
// settings as seen from its master side, and the process's descriptors,
// threads and CPU time.

#include <sys/resource.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>

#include "serial/posix/line_record_linux.h"

namespace serial::test_support {

// The whole record of a terminal: flags, control characters and speeds.
struct LineSnapshot {
  termios settings{};
  linux_tty::LineSpeeds speeds;

  friend bool operator==(const LineSnapshot& a, const LineSnapshot& b) {
    const termios& x = a.settings;
    const termios& y = b.settings;
    return x.c_iflag == y.c_iflag && x.c_oflag == y.c_oflag && x.c_cflag == y.c_cflag &&
           x.c_lflag == y.c_lflag && x.c_line == y.c_line &&
           std::equal(std::begin(x.c_cc), std::end(x.c_cc), std::begin(y.c_cc)) &&
           a.speeds.input == b.speeds.input && a.speeds.output == b.speeds.output;
  }
};

// A pseudo-terminal's master reads and reports the settings of its slave.
inline LineSnapshot ReadLine(int master_fd) {
  LineSnapshot line;
  if (::tcgetattr(master_fd, &line.settings) != 0) throw std::runtime_error("tcgetattr");
  const auto speeds = linux_tty::ReadSpeeds(master_fd);
  if (!speeds) throw std::runtime_error("TCGETS2");
  line.speeds = *speeds;
  return line;
}

inline std::size_t CountEntries(const char* dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                std::filesystem::directory_iterator()));
}
inline std::size_t OpenDescriptors() { return CountEntries("/proc/self/fd"); }
inline std::size_t RunningThreads() { return CountEntries("/proc/self/task"); }

// User and system CPU time of the whole process so far.
inline std::chrono::microseconds ProcessCpuTime() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto to_micros = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return to_micros(usage.ru_utime) + to_micros(usage.ru_stime);
}

// The share of one core the process used over `span` while the caller slept:
// with the caller asleep, that is the other threads' (the reader's) share.
inline double CpuShareWhileSleeping(std::chrono::milliseconds span) {
  const auto cpu_before = ProcessCpuTime();
  const auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  const auto cpu = ProcessCpuTime() - cpu_before;
  const auto wall = std::chrono::steady_clock::now() - wall_before;
  return std::chrono::duration<double>(cpu).count() / std::chrono::duration<double>(wall).count();
}

}  // namespace serial::test_support
