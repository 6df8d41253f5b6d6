// The ports remembered for an ending that cannot close them: a bridge holds
// one a board, each set up by its own thread, and a crash puts each back.
#include "serial/last_resort_release.h"

#include <gtest/gtest.h>

#include <list>
#include <thread>
#include <vector>

#include "serial/line_setup.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/line_settings.h"

namespace relay::serial {
namespace {

using testing::LineSnapshot;
using testing::ReadLine;

struct HeldPort {
  sim::PseudoTerminal pty;
  LineSnapshot before;
  PortHandle port = kNoPort;
  SavedPortSettings saved;
};

class LastResort : public ::testing::Test {
 protected:
  ~LastResort() override {
    for (HeldPort& held : held_) {
      ForgetOpenPort(held.port);
      ClosePort(held.port);
    }
  }
  // `count` ports, each opened and set up on a thread of its own.
  void Hold(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      HeldPort& held = held_.emplace_back();
      held.before = ReadLine(held.pty.MasterFd());
      held.port = OpenExclusive(held.pty.SlavePath());
      ASSERT_NE(held.port, kNoPort);
    }
    std::vector<std::thread> setting_up;
    for (HeldPort& held : held_)
      setting_up.emplace_back([&held] { SetUpLine(held.port, "9600,N,8,1", held.saved); });
    for (std::thread& thread : setting_up) thread.join();
    for (HeldPort& held : held_) ASSERT_FALSE(ReadLine(held.pty.MasterFd()) == held.before);
  }
  std::list<HeldPort> held_;
};

TEST_F(LastResort, EveryPortHeldIsPutBackAsFound) {
  Hold(kMostRememberedPorts);
  ReleaseRememberedPort();
  for (HeldPort& held : held_) EXPECT_TRUE(ReadLine(held.pty.MasterFd()) == held.before);
}

TEST_F(LastResort, APortForgottenIsLeftAsItIsAndTheOthersPutBack) {
  Hold(3);
  ForgetOpenPort(held_.front().port);
  ReleaseRememberedPort();
  EXPECT_FALSE(ReadLine(held_.front().pty.MasterFd()) == held_.front().before);
  for (auto held = std::next(held_.begin()); held != held_.end(); ++held)
    EXPECT_TRUE(ReadLine(held->pty.MasterFd()) == held->before);
}

// One past the table: the ports remembered first stay remembered, and the
// one that came last finds no room. The ports are set up on threads of their
// own, so which one comes last is the scheduler's choice: only the count is
// certain.
TEST_F(LastResort, APortPastTheTableIsNotRemembered) {
  Hold(kMostRememberedPorts + 1);
  ReleaseRememberedPort();
  std::size_t put_back = 0;
  for (HeldPort& held : held_) put_back += ReadLine(held.pty.MasterFd()) == held.before ? 1 : 0;
  EXPECT_EQ(put_back, kMostRememberedPorts);
}

}  // namespace
}  // namespace relay::serial
