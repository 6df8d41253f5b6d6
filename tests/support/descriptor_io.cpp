/*
 * Bounds waits on a descriptor with poll, and builds complete writes and counted reads on them.
 * The waits all go through PollOne, whose answer is read in two ways: WaitReadable needs it above
 * 0, StaysQuiet needs exactly 0, so a failed poll counts as neither readable nor quiet.
 */
#include "tests/support/descriptor_io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "os/posix/retry_on_interrupt.h"

namespace relay::testing {
namespace {

using Clock = std::chrono::steady_clock;

// poll's own answer for one descriptor: above 0 when `event`, a hang-up or an
// error came, 0 when `limit` passed first, below 0 on failure.
int PollOne(int fd, short event, std::chrono::milliseconds limit) {
  pollfd watched{fd, event, 0};
  // poll takes a negative time as "wait forever", so a limit below zero becomes 0, a single look.
  const int wait_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(limit.count(), 0));
  return relay::os::RetryOnInterrupt([&] { return ::poll(&watched, 1, wait_ms); });
}

bool WaitWritable(int fd, std::chrono::milliseconds limit) {
  const int ready = PollOne(fd, POLLOUT, limit);
  // poll sets no errno on a time-out, so WriteAll's caller gets its reason from here.
  if (ready == 0) errno = ETIMEDOUT;
  return ready > 0;
}

}  // namespace

bool WaitReadable(int fd, std::chrono::milliseconds limit) {
  return PollOne(fd, POLLIN, limit) > 0;
}

bool WriteAll(int fd, std::string_view bytes, std::chrono::milliseconds patience) {
  while (!bytes.empty()) {
    const ssize_t put =
        relay::os::RetryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitWritable(fd, patience)) return false;
      continue;
    }
    if (put <= 0) return false;
    // A write may take only a part: after 3 of 10 bytes, the next turn offers the other 7.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::string ReadUpTo(int fd, std::size_t count, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string got;
  std::array<char, 65536> buffer{};
  while (got.size() < count) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !WaitReadable(fd, left)) break;
    // Bytes beyond `count` are left for the next reader: for 70000, the first read asks for 65536,
    // and if that fills, the next for 4464.
    const std::size_t want = std::min(buffer.size(), count - got.size());
    const ssize_t n = relay::os::RetryOnInterrupt([&] { return ::read(fd, buffer.data(), want); });
    if (n <= 0) break;
    got.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return got;
}

bool StaysQuiet(int fd, std::chrono::milliseconds quiet) { return PollOne(fd, POLLIN, quiet) == 0; }

}  // namespace relay::testing
