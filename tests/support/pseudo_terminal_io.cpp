/*
 * Moves the board's bytes through the pseudo-terminal's master, and gives its line a new
 * terminal's settings by copying them from a freshly opened pair onto the slave.
 */
#include "tests/support/pseudo_terminal_io.h"

#include <pty.h>
#include <termios.h>

#include "os/posix/retry_on_interrupt.h"
#include "os/posix/unique_fd.h"
#include "tests/support/descriptor_io.h"
#include "tests/support/throw_errno.h"

namespace relay::testing {
namespace {

// Read from a pair of our own, made only to be asked.
termios NewTerminalSettings() {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ThrowErrno("openpty");
  // Both descriptors get their owners before tcgetattr can throw, so neither outlives this
  // function on either way out.
  const relay::os::UniqueFd master_owner(master);
  const relay::os::UniqueFd slave_owner(slave);
  termios settings{};
  if (::tcgetattr(slave, &settings) != 0) ThrowErrno("tcgetattr");
  return settings;
}

}  // namespace

void WriteToPort(const relay::sim::PseudoTerminal& pty, std::string_view bytes) {
  if (!WriteAll(pty.MasterFd(), bytes)) ThrowErrno("write to the master");
}

std::string ReadFromPort(const relay::sim::PseudoTerminal& pty, std::size_t max,
                         std::chrono::milliseconds limit) {
  return ReadUpTo(pty.MasterFd(), max, limit);
}

void StartLikeANewTerminal(const relay::sim::PseudoTerminal& pty) {
  const termios settings = NewTerminalSettings();
  // TCSANOW applies the settings at once, neither waiting for output to drain nor discarding
  // unread input.
  if (relay::os::RetryOnInterrupt([&] { return ::tcsetattr(pty.SlaveFd(), TCSANOW, &settings); }) !=
      0)
    ThrowErrno("tcsetattr");
}

}  // namespace relay::testing
