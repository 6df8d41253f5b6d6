#include "serial/line_setup.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "serial/last_resort_release.h"
#include "serial/posix/system_calls.h"
#include "sim/pseudo_terminal.h"

namespace relay::serial {
namespace {

// The calls that reach the device, in order, as "ioctl N" or "tcsetattr".
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

int RecordIoctl(int fd, unsigned long request, void* argument) {
  Calls().push_back("ioctl " + std::to_string(request));
  return posix::RealSystemCalls().ioctl(fd, request, argument);
}

int RecordTcsetattr(int fd, int when, const termios* from) {
  Calls().push_back("tcsetattr");
  return posix::RealSystemCalls().tcsetattr(fd, when, from);
}

posix::SystemCalls Recording() {
  posix::SystemCalls calls = posix::RealSystemCalls();
  calls.ioctl = RecordIoctl;
  calls.tcsetattr = RecordTcsetattr;
  return calls;
}

// The system raises DTR and RTS on open; a board that resets on DTR sees a
// pulse until they are lowered, so nothing may come before that, whichever
// program (the window or relayctl) sets the line up.
TEST(LineSetUp, LowersDtrAndRtsBeforeAnyOtherSetting) {
  relay::sim::PseudoTerminal pty;
  const PortHandle port = OpenExclusive(pty.SlavePath());
  ASSERT_NE(port, kNoPort);
  SavedPortSettings saved;
  {
    posix::ScopedSystemCalls recording(Recording());
    Calls().clear();
    SetUpLine(port, "9600,N,8,1", saved);
  }
  ForgetOpenPort(port);
  RestoreSettings(port, saved);
  ClosePort(port);
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().front(), "ioctl " + std::to_string(TIOCMBIC));
  EXPECT_NE(std::find(Calls().begin(), Calls().end(), "tcsetattr"), Calls().end())
      << "the mode and time-out were set after it";
  EXPECT_TRUE(saved.valid);
}

}  // namespace
}  // namespace relay::serial
