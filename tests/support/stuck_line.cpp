/*
 * Fills the line with non-blocking writes through the slave's path, and empties it by reading the
 * master until it goes quiet. Neither call leaves a thread behind; the fill's own descriptor is
 * gone when it returns, while the bytes stay in the line.
 */
#include "tests/support/stuck_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <thread>

#include "os/posix/retry_on_interrupt.h"
#include "os/posix/unique_fd.h"
#include "tests/support/descriptor_io.h"
#include "tests/support/throw_errno.h"

namespace relay::testing {

using namespace std::chrono_literals;

void FillLine(const relay::sim::PseudoTerminal& pty) {
  const relay::os::UniqueFd port(relay::os::RetryOnInterrupt([&] {
    // O_NONBLOCK makes a full line answer EAGAIN; a blocking write would hang here, as nobody
    // reads the master.
    return ::open(pty.SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }));
  if (!port.Valid()) ThrowErrno("open the line's port side");
  const std::string block(4096, 'x');
  int full_in_a_row = 0;
  // Five refusals in a row, each followed by a 10 ms pause, count as full. A write that gets in
  // after four refusals sets the count back to 0, and 2000 rounds bound the whole.
  for (int round = 0; round < 2000 && full_in_a_row < 5; ++round) {
    // Large blocks fill it quickly, single bytes fill what is left.
    const std::size_t size = round % 2 == 0 ? block.size() : 1;
    const ssize_t put =
        relay::os::RetryOnInterrupt([&] { return ::write(port.Get(), block.data(), size); });
    if (put < 0 && errno != EAGAIN) ThrowErrno("write into the line");
    full_in_a_row = put < 0 ? full_in_a_row + 1 : 0;
    if (put < 0) std::this_thread::sleep_for(10ms);
  }
  if (full_in_a_row < 5) ThrowErrno("fill the line");
}

std::size_t DrainLine(const relay::sim::PseudoTerminal& pty, std::chrono::milliseconds quiet,
                      std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::array<char, 65536> buffer{};
  std::size_t drained = 0;
  // The limit is looked at only before each wait, so a wait begun just ahead of it still gets its
  // full quiet time.
  while (std::chrono::steady_clock::now() < until && WaitReadable(pty.MasterFd(), quiet)) {
    const ssize_t got = relay::os::RetryOnInterrupt(
        [&] { return ::read(pty.MasterFd(), buffer.data(), buffer.size()); });
    // An end of file or a read error ends the drain without throwing; the bytes counted so far are
    // returned.
    if (got <= 0) break;
    drained += static_cast<std::size_t>(got);
  }
  return drained;
}

}  // namespace relay::testing
