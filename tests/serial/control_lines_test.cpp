// DTR and RTS at the open. A board may reset on DTR, or take RTS for a
// signal of its own, so the panel holds both inactive. Linux raises both when
// a port opens; a pseudo-terminal has no modem lines and refuses their calls,
// so the lines are modelled here, in the port layer's system-call table, as a
// serial port's driver keeps them.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <mutex>
#include <string_view>

#include "serial/port_connection.h"
#include "serial/posix/system_calls.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/queued_hand_off.h"

namespace relay::serial {
namespace {

using posix::RealSystemCalls;

constexpr int kDtrAndRts = TIOCM_DTR | TIOCM_RTS;

// The modem lines of the one port a test opens, and what they were when the
// port's line settings were first written.
struct ModemPort {
  std::mutex mutex;
  int fd = -1;
  int lines = 0;
  int lines_at_first_settings = -1;  // -1 until the settings are written
};

ModemPort* port = nullptr;

// Pseudo-terminal slaves only: a test that goes wrong cannot open a real device.
int FakeOpen(const char* path, int flags) {
  if (std::string_view(path).rfind("/dev/pts/", 0) != 0) {
    errno = ENOENT;
    return -1;
  }
  const int fd = RealSystemCalls().open(path, flags);
  if (fd < 0) return fd;
  std::lock_guard lock(port->mutex);
  port->fd = fd;
  port->lines = kDtrAndRts;  // as Linux raises them on every open
  port->lines_at_first_settings = -1;
  return fd;
}

// The four modem-line requests of a serial driver; the rest go to the system.
bool ChangeLines(unsigned long request, int* argument) {
  switch (request) {
    case TIOCMGET:
      *argument = port->lines;
      return true;
    case TIOCMSET:
      port->lines = *argument;
      break;
    case TIOCMBIS:
      port->lines |= *argument;
      break;
    case TIOCMBIC:
      port->lines &= ~*argument;
      break;
    default:
      return false;
  }
  return true;
}

int FakeIoctl(int fd, unsigned long request, void* argument) {
  {
    std::lock_guard lock(port->mutex);
    if (fd == port->fd && ChangeLines(request, static_cast<int*>(argument))) return 0;
  }
  return RealSystemCalls().ioctl(fd, request, argument);
}

int FakeTcsetattr(int fd, int when, const termios* from) {
  {
    std::lock_guard lock(port->mutex);
    if (fd == port->fd && port->lines_at_first_settings == -1)
      port->lines_at_first_settings = port->lines;
  }
  return RealSystemCalls().tcsetattr(fd, when, from);
}

class ControlLines : public ::testing::Test {
 protected:
  ControlLines() { port = &port_; }
  ~ControlLines() override {
    connection_.ReleaseOnExit();
    port = nullptr;
  }

  static posix::SystemCalls Fakes() {
    posix::SystemCalls calls = RealSystemCalls();
    calls.open = FakeOpen;
    calls.ioctl = FakeIoctl;
    calls.tcsetattr = FakeTcsetattr;
    return calls;
  }

  int Lines() {
    std::lock_guard lock(port_.mutex);
    return port_.lines;
  }
  int LinesAtFirstSettings() {
    std::lock_guard lock(port_.mutex);
    return port_.lines_at_first_settings;
  }

  ModemPort port_;
  relay::sim::PseudoTerminal pty_;
  posix::ScopedSystemCalls fakes_{Fakes()};
  PortSelection selection_{pty_.SlavePath(), "115200"};
  relay::testing::QueuedHandOff hand_off_;
  PortConnection connection_{selection_, hand_off_, [](std::uint8_t) {}};
};

// Both lines are down once the port is open, and went down before the line
// settings were touched: the pulse a board that resets on DTR sees is then
// as short as the system allows.
TEST_F(ControlLines, TheOpenLowersDtrAndRtsFirst) {
  ASSERT_TRUE(connection_.Connect());
  EXPECT_EQ(Lines() & TIOCM_DTR, 0) << "DTR is high";
  EXPECT_EQ(Lines() & TIOCM_RTS, 0) << "RTS is high";
  ASSERT_NE(LinesAtFirstSettings(), -1) << "the line settings were never written";
  EXPECT_EQ(LinesAtFirstSettings() & kDtrAndRts, 0) << "lowered only after the settings";
  EXPECT_TRUE(connection_.Disconnect());
}

}  // namespace
}  // namespace relay::serial
