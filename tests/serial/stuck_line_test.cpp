// A board that stops reading (its input held by flow control, or a hung
// adapter whose buffer has filled) costs the window one write's wait, not
// one per command: once a write has given up, later ones look for room first
// and are dropped at once while there is none, nothing queued for later. When
// the board reads again, the next command goes out whole.
#include "tests/support/stuck_line.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "serial/port_connection.h"
#include "serial/posix/system_calls.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/descriptor_io.h"
#include "tests/support/pseudo_terminal_io.h"
#include "tests/support/queued_hand_off.h"

namespace relay::serial {
namespace {

using namespace std::chrono_literals;
using posix::RealSystemCalls;

// The writes the port layer makes, and its waits for room that could hold the
// window (any with a time-out); the reader's waits for input are not counted.
std::atomic<int> writes{0};
std::atomic<int> waits_for_room{0};

ssize_t CountedWrite(int fd, const void* from, size_t count) {
  ++writes;
  return RealSystemCalls().write(fd, from, count);
}

int CountedPoll(pollfd* fds, nfds_t count, int timeout_ms) {
  if (count == 1 && (fds[0].events & POLLOUT) != 0 && timeout_ms != 0) ++waits_for_room;
  return RealSystemCalls().poll(fds, count, timeout_ms);
}

posix::SystemCalls Counted() {
  posix::SystemCalls calls = RealSystemCalls();
  calls.write = CountedWrite;
  calls.poll = CountedPoll;
  return calls;
}

// How a board stops reading, and how it reads again.
struct Stoppage {
  const char* name;
  std::function<void(const relay::sim::PseudoTerminal&)> stop;
  std::function<void(const relay::sim::PseudoTerminal&)> resume;
};

void PrintTo(const Stoppage& stoppage, std::ostream* out) { *out << stoppage.name; }

const Stoppage kStoppages[] = {
    {"output held by flow control",
     [](const relay::sim::PseudoTerminal& pty) { ASSERT_EQ(::tcflow(pty.SlaveFd(), TCOOFF), 0); },
     [](const relay::sim::PseudoTerminal& pty) { ASSERT_EQ(::tcflow(pty.SlaveFd(), TCOON), 0); }},
    {"the line's buffer full, never read", relay::testing::FillLine,
     [](const relay::sim::PseudoTerminal& pty) { relay::testing::DrainLine(pty); }},
};

class StuckLine : public ::testing::TestWithParam<Stoppage> {
 protected:
  StuckLine() {
    writes = 0;
    waits_for_room = 0;
  }

  relay::sim::PseudoTerminal pty_;
  posix::ScopedSystemCalls counted_{Counted()};  // before any port is open
  PortSelection selection_{pty_.SlavePath(), "115200"};
  relay::testing::QueuedHandOff hand_off_;
  PortConnection connection_{selection_, hand_off_, [](std::uint8_t) {}};
};

TEST_P(StuckLine, LaterCommandsAreDroppedAtOnceAndTheNextAfterItGoesOutWhole) {
  GetParam().stop(pty_);
  ASSERT_TRUE(connection_.Connect());
  connection_.Send("#TST");  // waits its time, then gives up
  ASSERT_GE(waits_for_room.load(), 1) << "the line was not stuck";

  writes = 0;
  waits_for_room = 0;
  for (int click = 0; click < 20; ++click) connection_.Send("#TST");
  EXPECT_EQ(waits_for_room.load(), 0) << "a command waited again on a line known stuck";
  EXPECT_EQ(writes.load(), 0) << "a command was handed to a line with no room";

  GetParam().resume(pty_);
  connection_.Send("#R01");
  EXPECT_EQ(relay::testing::ReadFromPort(pty_, 4, 2s), "#R01")
      << "the command after the stoppage must go out whole, and nothing from before it";
  EXPECT_TRUE(relay::testing::StaysQuiet(pty_.MasterFd(), 100ms));
  connection_.Send("#TX0");  // and the line is back to normal
  EXPECT_EQ(relay::testing::ReadFromPort(pty_, 4, 2s), "#TX0");
  EXPECT_TRUE(connection_.Disconnect());
}

INSTANTIATE_TEST_SUITE_P(Stoppages, StuckLine, ::testing::ValuesIn(kStoppages),
                         [](const ::testing::TestParamInfo<Stoppage>& param) {
                           return param.index == 0 ? "FlowControl" : "BufferFull";
                         });

}  // namespace
}  // namespace relay::serial
