/*
 * Builds a raw pseudo-terminal pair in one constructor, from opening both ends to recording the
 * slave's path for clients; a step that fails throws with the system's error.
 */
#include "sim/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>

#include <array>
#include <system_error>

#include "os/posix/retry_on_interrupt.h"

namespace relay::sim {
namespace {

[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Reads the flags first, since F_SETFD replaces the whole set.
void AddDescriptorFlag(int fd, int flag) {
  const int flags = fcntl(fd, F_GETFD);
  if (flags == -1 || fcntl(fd, F_SETFD, flags | flag) == -1) ThrowErrno("fcntl(F_SETFD)");
}

void AddStatusFlag(int fd, int flag) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags | flag) == -1) ThrowErrno("fcntl(F_SETFL)");
}

// Without raw mode the terminal would echo the board's output back to it and hold that output from
// clients until a newline.
void MakeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) ThrowErrno("tcgetattr");
  cfmakeraw(&settings);
  if (relay::os::RetryOnInterrupt([&] { return tcsetattr(fd, TCSANOW, &settings); }) != 0)
    ThrowErrno("tcsetattr");
}

std::string SlaveName(int master) {
  std::array<char, 128> name{};
  if (const int error = ptsname_r(master, name.data(), name.size()); error != 0) {
    throw std::system_error(error, std::generic_category(), "ptsname_r");
  }
  return name.data();
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ThrowErrno("openpty");
  // The members take both descriptors before the next call that can throw, because a constructor
  // that throws still destroys its finished members.
  master_.Reset(master);
  slave_.Reset(slave);
  AddDescriptorFlag(master, FD_CLOEXEC);
  AddDescriptorFlag(slave, FD_CLOEXEC);
  // The board thread waits in poll; a non-blocking master lets it write what
  // fits and wait for the rest instead of sleeping inside write().
  AddStatusFlag(master, O_NONBLOCK);
  MakeRaw(slave);
  slave_path_ = SlaveName(master);
}

}  // namespace relay::sim
