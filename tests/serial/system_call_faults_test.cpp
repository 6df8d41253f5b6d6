// The port layer, its reader and its connection when system calls fail the
// way real devices make them fail. The failures are injected through the
// port layer's system-call table; the device underneath is a pseudo-terminal.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "serial/port_connection.h"
#include "serial/posix/line_record_linux.h"
#include "serial/posix/system_calls.h"
#include "serial/serial_port.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/pseudo_terminal_io.h"
#include "tests/support/queued_hand_off.h"
#include "tests/support/temporary_folder.h"

namespace relay::serial {
namespace {

using namespace std::chrono_literals;
using posix::RealSystemCalls;
using relay::testing::QueuedHandOff;
using relay::testing::ReadFromPort;
using relay::testing::WriteToPort;

constexpr auto kPatience = 5s;  // bounds every wait; never reached when all is well

// What the faked calls do and what they saw. The table holds plain function
// pointers, so the fakes find their plan here.
struct FaultPlan {
  std::atomic<int> read_interrupts{0};   // reads that fail with EINTR before a real one
  std::atomic<int> poll_interrupts{0};   // likewise for the wait before a read
  std::atomic<int> write_interrupts{0};  // writes that fail with EINTR before a real one
  std::atomic<int> short_writes{0};      // writes cut short after their first byte
  std::atomic<bool> reads_fail_with_eio{false};
  std::atomic<bool> close_fails{false};
  // A wait for input that holds until some descriptor is closed (or a second
  // passes, well past the connection's grace before closing), so that a close
  // made while the reader waits cannot go unseen.
  std::atomic<bool> hold_wait_until_a_close{false};

  std::atomic<int> reads{0};
  std::atomic<int> closes{0};
  std::atomic<bool> used_after_close{false};

  // Opens only pseudo-terminal slaves; any other path is recorded and refused,
  // so a test that goes wrong cannot open a real device.
  std::vector<std::string> other_opens;

  std::mutex mutex;
  std::set<int> closed;  // closed and not opened again since
};

FaultPlan* plan = nullptr;

void NoteUse(int fd) {
  std::lock_guard lock(plan->mutex);
  if (plan->closed.count(fd) != 0) plan->used_after_close = true;
}

bool TakeOne(std::atomic<int>& count) {
  int left = count.load();
  while (left > 0 && !count.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

int FakeOpen(const char* path, int flags) {
  if (std::string_view(path).rfind("/dev/pts/", 0) != 0) {
    std::lock_guard lock(plan->mutex);
    plan->other_opens.emplace_back(path);
    errno = ENOENT;
    return -1;
  }
  const int fd = RealSystemCalls().open(path, flags);
  std::lock_guard lock(plan->mutex);
  plan->closed.erase(fd);
  return fd;
}

int FakeClose(int fd) {
  NoteUse(fd);
  const int result = RealSystemCalls().close(fd);
  {
    std::lock_guard lock(plan->mutex);
    plan->closed.insert(fd);
  }
  ++plan->closes;
  if (plan->close_fails) {
    errno = EIO;  // as a driver may report while still freeing the descriptor
    return -1;
  }
  return result;
}

ssize_t FakeRead(int fd, void* into, size_t count) {
  NoteUse(fd);
  ++plan->reads;
  if (TakeOne(plan->read_interrupts)) {
    errno = EINTR;
    return -1;
  }
  if (plan->reads_fail_with_eio) {
    errno = EIO;
    return -1;
  }
  return RealSystemCalls().read(fd, into, count);
}

ssize_t FakeWrite(int fd, const void* from, size_t count) {
  NoteUse(fd);
  if (TakeOne(plan->write_interrupts)) {
    errno = EINTR;
    return -1;
  }
  if (count > 1 && TakeOne(plan->short_writes)) return RealSystemCalls().write(fd, from, 1);
  return RealSystemCalls().write(fd, from, count);
}

bool AnyClosed() {
  std::lock_guard lock(plan->mutex);
  return !plan->closed.empty();
}

int FakePoll(pollfd* fds, nfds_t count, int timeout_ms) {
  for (nfds_t i = 0; i < count; ++i) NoteUse(fds[i].fd);
  if (TakeOne(plan->poll_interrupts)) {
    errno = EINTR;
    return -1;
  }
  if (plan->hold_wait_until_a_close && (fds[0].events & POLLIN) != 0) {
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (!AnyClosed() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(1ms);
    fds[0].revents = POLLIN;
    return 1;
  }
  return RealSystemCalls().poll(fds, count, timeout_ms);
}

// The fakes in force for one test, and a pseudo-terminal playing the device.
class FaultyCalls : public ::testing::Test {
 protected:
  FaultyCalls() { plan = &plan_; }
  ~FaultyCalls() override { plan = nullptr; }

  static posix::SystemCalls Fakes() {
    posix::SystemCalls calls = RealSystemCalls();
    calls.open = FakeOpen;
    calls.close = FakeClose;
    calls.read = FakeRead;
    calls.write = FakeWrite;
    calls.poll = FakePoll;
    return calls;
  }

  PortHandle OpenPort() {
    const PortHandle port = OpenExclusive(pty_.SlavePath());
    EXPECT_NE(port, kNoPort);
    ApplyReadTimeout(port);
    ApplyMode(port, "115200,N,8,1");
    return port;
  }

  FaultPlan plan_;
  relay::sim::PseudoTerminal pty_;
  posix::ScopedSystemCalls fakes_{Fakes()};
};

TEST_F(FaultyCalls, InterruptedWaitsAndReadsAreRetried) {
  const PortHandle port = OpenPort();
  WriteToPort(pty_, "K");
  plan_.poll_interrupts = 2;
  plan_.read_interrupts = 3;
  std::uint8_t byte = 0;
  EXPECT_EQ(ReadPort(port, &byte, 1), 1u);
  EXPECT_EQ(byte, 'K');
  ClosePort(port);
}

TEST_F(FaultyCalls, InterruptedWritesAreRetried) {
  const PortHandle port = OpenPort();
  plan_.write_interrupts = 2;
  EXPECT_TRUE(WritePort(port, "#R01"));
  EXPECT_EQ(ReadFromPort(pty_, 4, kPatience), "#R01");
  ClosePort(port);
}

TEST_F(FaultyCalls, WriteCutShortByASignalSendsTheRest) {
  const PortHandle port = OpenPort();
  plan_.short_writes = 2;
  EXPECT_TRUE(WritePort(port, "#TX1"));
  EXPECT_EQ(ReadFromPort(pty_, 4, kPatience), "#TX1");
  ClosePort(port);
}

// An unplugged adapter fails every read at once with EIO. The bound is far
// above an idle reader's ten reads a second and far below a spinning one's.
TEST_F(FaultyCalls, ReaderWaitsOutTheTimeoutWhenReadsFailAtOnce) {
  std::atomic<PortHandle> handle{OpenPort()};
  QueuedHandOff hand_off;
  plan_.reads_fail_with_eio = true;
  WriteToPort(pty_, "x");  // readable, so only the read itself fails
  {
    TRead reader(handle, hand_off, [](std::uint8_t) {});
    std::this_thread::sleep_for(500ms);
    reader.RequestStop();
    EXPECT_TRUE(hand_off.RunStepsUntil([&] { return reader.WaitFinished(0ms); }, kPatience));
  }
  EXPECT_GE(plan_.reads.load(), 1);
  EXPECT_LE(plan_.reads.load(), 20);
  ClosePort(handle.exchange(kNoPort));
}

class FaultyConnection : public FaultyCalls {
 protected:
  PortSelection selection_{pty_.SlavePath(), "115200"};
  QueuedHandOff hand_off_;
  PortConnection connection_{selection_, hand_off_, [](std::uint8_t) {}};
};

// The descriptor is closed once, even when close reports a failure (Linux has
// freed it all the same, and a second close could hit a reused number), and
// the connection ends up closed.
TEST_F(FaultyConnection, FailingCloseClosesOnceAndLeavesThePortClosed) {
  ASSERT_TRUE(connection_.Connect());
  plan_.close_fails = true;
  EXPECT_TRUE(connection_.Disconnect());
  EXPECT_EQ(plan_.closes.load(), 1);
  EXPECT_FALSE(connection_.PortOpen());
  EXPECT_FALSE(plan_.used_after_close);
  plan_.close_fails = false;
  EXPECT_TRUE(connection_.Connect());
  EXPECT_TRUE(connection_.Disconnect());
}

// A closed descriptor's number goes to the next open, so a read after the
// close could read some other file. The reader is held in its wait for input
// until something is closed: a connection that closed the port under it
// would be caught reading the closed number.
TEST_F(FaultyConnection, ReaderNeverTouchesTheDescriptorAfterItIsClosed) {
  for (const bool on_exit : {false, true}) {
    SCOPED_TRACE(on_exit ? "ReleaseOnExit" : "Disconnect");
    plan_.used_after_close = false;
    ASSERT_TRUE(connection_.Connect());
    {
      std::lock_guard lock(plan_.mutex);
      plan_.closed.clear();
    }
    plan_.hold_wait_until_a_close = true;
    std::this_thread::sleep_for(20ms);  // let the reader reach its wait
    if (on_exit)
      connection_.ReleaseOnExit();
    else
      EXPECT_TRUE(connection_.Disconnect());
    plan_.hold_wait_until_a_close = false;
    EXPECT_FALSE(connection_.PortOpen());
    EXPECT_FALSE(plan_.used_after_close);
  }
}

// Where the kernel keeps the input speed code in c_cflag (IBSHIFT, which
// only the kernel's headers name).
constexpr int kInputSpeedShift = 16;

// Output at 9600, input at 38400: the input speed sits in CIBAUD.
void LeaveSplitSpeeds(int fd) {
  termios settings{};
  ASSERT_EQ(::tcgetattr(fd, &settings), 0);
  cfsetospeed(&settings, B9600);
  settings.c_cflag = (settings.c_cflag & ~CIBAUD) | (B38400 << kInputSpeedShift);
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &settings), 0);
}

// Output suspended by flow control (as a board that stopped reading leaves
// it) must not hold the window's thread in a write: the write gives up.
TEST_F(FaultyConnection, WriteToAPortWhoseOutputIsStuckGivesUp) {
  ASSERT_TRUE(connection_.Connect());
  ASSERT_EQ(::tcflow(pty_.SlaveFd(), TCOOFF), 0);
  std::atomic<bool> returned{false};
  std::thread window([&] {
    connection_.Send("#TST");
    returned = true;
  });
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!returned && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(returned) << "a write to a stuck port is still blocking";
  ::tcflow(pty_.SlaveFd(), TCOON);  // frees a write that did block, so the test ends
  window.join();
  EXPECT_TRUE(connection_.Disconnect());
}

// Opening some devices has side effects (a watchdog is armed by its open),
// so what is not a serial port is refused without being opened, whether the
// operator typed it or a published link points there.
TEST_F(FaultyCalls, WhatIsNoSerialPortIsNeverOpened) {
  const relay::testing::TemporaryFolder temporary("relay-panel-null-link");
  const std::string link = (temporary / "null").string();
  std::filesystem::create_symlink("/dev/null", link);
  for (const char* path : {"/dev/null", "/dev/zero", "/dev/ptmx", "/dev/pts/ptmx", "/dev/tty",
                           "/dev/console", "/dev/tty0", link.c_str()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(OpenExclusive(path), kNoPort);
    EXPECT_FALSE(CanOpenExclusive(path));
  }
  EXPECT_EQ(plan_.other_opens, std::vector<std::string>{});
}

// A custom input speed left in the record by another program (CIBAUD set)
// must not survive a standard speed: both directions follow the mode text.
TEST_F(FaultyCalls, StandardSpeedReplacesAnInputSpeedLeftByAnotherProgram) {
  LeaveSplitSpeeds(pty_.SlaveFd());
  ASSERT_EQ(linux_tty::ReadSpeeds(pty_.MasterFd())->input, 38400u);
  const PortHandle port = OpenPort();
  const auto speeds = linux_tty::ReadSpeeds(pty_.MasterFd());
  ASSERT_TRUE(speeds.has_value());
  EXPECT_EQ(speeds->output, 115200u);
  EXPECT_EQ(speeds->input, 115200u);
  ClosePort(port);
}

}  // namespace
}  // namespace relay::serial
