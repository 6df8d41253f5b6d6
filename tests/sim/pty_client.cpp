/*
 * Plays the client's end of a serial line for tests: opens the device raw, writes everything
 * given, reads up to a count before a deadline, or checks for silence. Calls to open, read, write
 * and poll go through RetryOnInterrupt.
 */
#include "tests/sim/pty_client.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "serial/retry_on_interrupt.h"

namespace sim::testing {

using Clock = std::chrono::steady_clock;

UniqueFd OpenClient(const std::string& path) {
  UniqueFd fd(
      serial::RetryOnInterrupt([&] { return open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }));
  if (!fd.Valid()) return fd;
  termios settings{};
  if (tcgetattr(fd.Get(), &settings) != 0) return UniqueFd();
  // Without raw mode the terminal layer could echo bytes, hold them back until a line ends, or
  // translate line endings.
  cfmakeraw(&settings);
  if (tcsetattr(fd.Get(), TCSANOW, &settings) != 0) return UniqueFd();
  return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put =
        serial::RetryOnInterrupt([&] { return write(fd, bytes.data(), bytes.size()); });
    if (put <= 0) return false;
    // A write may take only part of the bytes, so the rest goes round again.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::string ReadUpTo(int fd, std::size_t count, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string got;
  std::array<char, 65536> buffer{};
  while (got.size() < count) {
    // Rounded up, so that a remaining 0.4 ms still waits 1 ms instead of ending the read early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd ready{fd, POLLIN, 0};
    if (serial::RetryOnInterrupt([&] { return poll(&ready, 1, static_cast<int>(left.count())); }) <=
        0)
      break;
    // Never asks for more than is missing, so later bytes stay queued for the next call.
    const std::size_t want = std::min(buffer.size(), count - got.size());
    const ssize_t n = serial::RetryOnInterrupt([&] { return read(fd, buffer.data(), want); });
    if (n <= 0) break;
    got.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return got;
}

bool StaysQuiet(int fd, std::chrono::milliseconds quiet) {
  pollfd ready{fd, POLLIN, 0};
  // Only a time-out gives 0; a hang-up or an error also counts as not quiet.
  return serial::RetryOnInterrupt(
             [&] { return poll(&ready, 1, static_cast<int>(quiet.count())); }) == 0;
}

}  // namespace sim::testing
