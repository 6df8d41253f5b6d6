/*
 * Drives the serial port layer against a pseudo-terminal, whose master side plays the device and
 * also shows what the layer did to the line. Most tests open the slave path, apply a mode text,
 * then compare a snapshot of speeds and settings with what is expected. Others check who may hold
 * the port, and that probing with CanOpenExclusive leaves line, flag and waiting input as they
 * were. The fixture keeps one port at a time, and an open one must be closed before the next open
 * because the hold is exclusive.
 */
#include "serial/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "os/posix/unique_fd.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/line_settings.h"
#include "tests/support/process_probe.h"
#include "tests/support/pseudo_terminal_io.h"
#include "tests/support/temporary_folder.h"

namespace relay::serial {
using relay::os::UniqueFd;
namespace {

using namespace std::chrono_literals;
using relay::testing::LineSnapshot;
using relay::testing::ReadFromPort;
using relay::testing::ReadLine;
using relay::testing::WriteToPort;

// The port opened and set up as a connection does, closed as it does, on a
// line that starts as a new terminal's, not raw.
class PortOnPty : public ::testing::Test {
 protected:
  void SetUp() override { relay::testing::StartLikeANewTerminal(pty_); }
  void TearDown() override { Close(); }

  // The settings are saved before anything changes them, since Close writes that record back. A
  // failed open leaves port_ at kNoPort and returns from this helper only, not from the calling
  // test.
  void OpenAndSetUp(const std::string& mode_text) {
    port_ = OpenExclusive(pty_.SlavePath());
    ASSERT_NE(port_, kNoPort);
    SaveSettings(port_, saved_);
    ApplyReadTimeout(port_);
    ApplyMode(port_, mode_text);
    HoldControlLinesInactive(port_);
  }

  // Does nothing when no port is open, so a test may close early and TearDown can still call it.
  void Close() {
    if (port_ == kNoPort) return;
    RestoreSettings(port_, saved_);
    ClosePort(port_);
    port_ = kNoPort;
  }

  // Reads through the master descriptor, so the line can be inspected both while the port is held
  // exclusively and after it is closed.
  LineSnapshot Line() const { return ReadLine(pty_.MasterFd()); }

  relay::sim::PseudoTerminal pty_;
  PortHandle port_ = kNoPort;
  SavedPortSettings saved_;
};

void ExpectRawLineAt8N1(const termios& t) {
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY | BRKINT), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
}

// With VMIN at 0, a read returns as soon as a byte is there, or with none after VTIME has passed:
// 1 means 100 ms.
void ExpectReadTimeout(const termios& t) {
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 1);  // tenths of a second
}

TEST_F(PortOnPty, SetsRawLineReadTimeoutAndStandardSpeed) {
  for (std::uint32_t baud : {9600u, 57600u, 115200u, 1000000u}) {
    SCOPED_TRACE(baud);
    OpenAndSetUp(std::to_string(baud) + ",N,8,1");
    const LineSnapshot line = Line();
    ExpectRawLineAt8N1(line.settings);
    ExpectReadTimeout(line.settings);
    EXPECT_EQ(line.speeds.output, baud);
    EXPECT_EQ(line.speeds.input, baud);
    Close();
  }
}

// Rates without a B-constant go through the kernel's own speed field. A
// driver may refuse them; a pseudo-terminal normally keeps what it is given.
TEST_F(PortOnPty, SetsSpeedsThatTermiosHasNoNameFor) {
  for (std::uint32_t baud : {250000u, 31250u, 123457u}) {
    SCOPED_TRACE(baud);
    OpenAndSetUp(std::to_string(baud) + ",N,8,1");
    const LineSnapshot line = Line();
    // The skip leaves the whole test, including the rates still to come; TearDown then closes the
    // port.
    if (line.speeds.output != baud) GTEST_SKIP() << "this kernel's pty refuses " << baud;
    EXPECT_EQ(line.speeds.input, baud);
    ExpectRawLineAt8N1(line.settings);
    ExpectReadTimeout(line.settings);
    Close();
  }
}

TEST_F(PortOnPty, StandardSpeedAfterACustomOneSetsBothDirections) {
  OpenAndSetUp("250000,N,8,1");
  ApplyMode(port_, "9600,N,8,1");
  EXPECT_EQ(Line().speeds.output, 9600u);
  EXPECT_EQ(Line().speeds.input, 9600u);
}

// A pseudo-terminal forces 8 bits without parity whatever it is told; of the
// framing only the stop bits show there.
TEST_F(PortOnPty, ModeTextSetsStopBits) {
  OpenAndSetUp("9600,N,8,2");
  EXPECT_NE(Line().settings.c_cflag & CSTOPB, 0u);
  ApplyMode(port_, "9600,N,8,1");
  EXPECT_EQ(Line().settings.c_cflag & CSTOPB, 0u);
}

// Each text must be refused as a whole. "9600,X,8,1" has a usable speed and stop bit, yet neither
// may get through: the line has to stay at 57600 with two stop bits, values chosen to differ from
// those in the text.
TEST_F(PortOnPty, ModeTextThatDoesNotParseLeavesSpeedAndFraming) {
  for (const char* text : {"abc,N,8,1", ",N,8,1", "0,N,8,1", "99999999999,N,8,1", "9600,X,8,1"}) {
    SCOPED_TRACE(text);
    OpenAndSetUp("57600,N,8,2");
    const termios before = Line().settings;
    EXPECT_FALSE(ApplyMode(port_, text));
    const LineSnapshot after = Line();
    EXPECT_EQ(after.speeds.output, 57600u);
    EXPECT_EQ(after.settings.c_cflag, before.c_cflag);
    ExpectReadTimeout(after.settings);
    Close();
  }
}

TEST_F(PortOnPty, ClosingPutsTheWholeRecordBack) {
  for (const char* mode : {"115200,N,8,1", "250000,N,8,1", "junk,N,8,1"}) {
    SCOPED_TRACE(mode);
    const LineSnapshot before = Line();
    OpenAndSetUp(mode);
    // Without a visible change here, the comparison after closing would pass even if nothing were
    // restored. This holds for "junk" too, where the mode text sets nothing but the rest of the
    // setup still alters the line.
    ASSERT_FALSE(Line() == before);
    Close();
    EXPECT_TRUE(Line() == before);
  }
}

// Gives 1 or 0 as the kernel reports it, and -1 when the query fails, so a failed query matches
// neither expected value.
int ExclusiveFlag(int fd) {
  int exclusive = -1;
  return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 ? exclusive : -1;
}

TEST_F(PortOnPty, OpenPortIsOursAlone) {
  port_ = OpenExclusive(pty_.SlavePath());
  ASSERT_NE(port_, kNoPort);
  EXPECT_EQ(OpenExclusive(pty_.SlavePath()), kNoPort);
  EXPECT_FALSE(CanOpenExclusive(pty_.SlavePath()));
  // The flag belongs to the terminal, not to one descriptor, so the fixture's own slave descriptor
  // sees it. That descriptor also keeps the terminal alive, so closing the port has to clear the
  // flag explicitly.
  EXPECT_EQ(ExclusiveFlag(pty_.SlaveFd()), 1);
  if (::geteuid() != 0) {  // the kernel lets root past TIOCEXCL
    errno = 0;
    EXPECT_LT(::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC), 0);
    EXPECT_EQ(errno, EBUSY);
  }
  Close();
  EXPECT_EQ(ExclusiveFlag(pty_.SlaveFd()), 0);
  EXPECT_TRUE(CanOpenExclusive(pty_.SlavePath()));
}

TEST_F(PortOnPty, PortHeldByAnotherProgramDoesNotOpen) {
  UniqueFd other(::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(other.Get(), 0);
  // A flock lock belongs to the open file, so this second open in the same process conflicts just
  // as another program's would.
  ASSERT_EQ(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(OpenExclusive(pty_.SlavePath()), kNoPort);
  EXPECT_FALSE(CanOpenExclusive(pty_.SlavePath()));
}

TEST_F(PortOnPty, PortMarkedExclusiveByAnotherProgramDoesNotOpenEvenForRoot) {
  UniqueFd other(::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(other.Get(), 0);
  ASSERT_EQ(::ioctl(other.Get(), TIOCEXCL), 0);
  // For root the kernel's open would succeed despite TIOCEXCL, so the refusal has to come from the
  // port layer looking at the flag.
  EXPECT_EQ(OpenExclusive(pty_.SlavePath()), kNoPort);
  EXPECT_FALSE(CanOpenExclusive(pty_.SlavePath()));
  EXPECT_EQ(ExclusiveFlag(pty_.SlaveFd()), 1) << "the other program's hold is left alone";
}

TEST_F(PortOnPty, ProbingAPortOpenWithoutLocksLeavesItAsItWas) {
  // A program that holds the port without any lock (a login on a console port).
  UniqueFd other(::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(other.Get(), 0);
  EXPECT_TRUE(CanOpenExclusive(pty_.SlavePath()));
  EXPECT_EQ(ExclusiveFlag(pty_.SlaveFd()), 0);
}

TEST_F(PortOnPty, ProbeReadsAndChangesNothing) {
  termios raw = Line().settings;
  ::cfmakeraw(&raw);
  // In line mode "xyz" without a newline would not be readable, and the read at the end would
  // block.
  ASSERT_EQ(::tcsetattr(pty_.MasterFd(), TCSANOW, &raw), 0);
  WriteToPort(pty_, "xyz");
  const LineSnapshot before = Line();

  EXPECT_TRUE(CanOpenExclusive(pty_.SlavePath()));

  EXPECT_TRUE(Line() == before);
  EXPECT_EQ(ExclusiveFlag(pty_.SlaveFd()), 0);
  // Eight zeroed bytes leave a terminator after the three that are read, which the string
  // comparison needs.
  char waiting[8] = {};
  EXPECT_EQ(::read(pty_.SlaveFd(), waiting, sizeof waiting), 3);
  EXPECT_STREQ(waiting, "xyz");
}

TEST_F(PortOnPty, ReadsWritesAndReturnsEmptyWithinTheTimeout) {
  OpenAndSetUp("115200,N,8,1");
  EXPECT_TRUE(WritePort(port_, "#TST"));
  EXPECT_EQ(ReadFromPort(pty_, 4, 2s), "#TST");

  // The explicit length keeps the zero byte; built from the literal alone, the string would end
  // after "A".
  WriteToPort(pty_, std::string("A\0", 2));
  // Filled with 0xFF so that a zero found later must have been written by the read.
  std::uint8_t bytes[2] = {0xFF, 0xFF};
  EXPECT_EQ(ReadPort(port_, bytes, 1), 1u);
  EXPECT_EQ(ReadPort(port_, bytes + 1, 1), 1u);
  EXPECT_EQ(bytes[0], 'A');
  EXPECT_EQ(bytes[1], 0);

  EXPECT_EQ(ReadPort(port_, bytes, 1), 0u);  // nothing arrives: returns, does not hang
  pty_.HangUp();
  EXPECT_EQ(ReadPort(port_, bytes, 1), 0u);
}

TEST(PortNames, WhatIsNotATerminalDoesNotOpen) {
  const relay::testing::TemporaryFolder temporary("serial-port-test");
  const std::filesystem::path dir = temporary.Path();
  const auto file = dir / "plain-file";
  // The temporary descriptor is gone at the end of the statement, leaving just an empty file and
  // not disturbing the counts below.
  UniqueFd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const auto fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  for (const std::string& name : {file.string(), fifo.string(), std::string("/dev/null"),
                                  dir.string(), (dir / "missing").string(), std::string()}) {
    SCOPED_TRACE(name);
    // Counted afresh for each name, so a descriptor leaked by a refused open or probe shows up
    // under the name that caused it.
    const std::size_t descriptors = relay::testing::OpenDescriptors();
    EXPECT_EQ(OpenExclusive(name), kNoPort);
    EXPECT_FALSE(CanOpenExclusive(name));
    EXPECT_EQ(relay::testing::OpenDescriptors(), descriptors);
  }
}

}  // namespace
}  // namespace relay::serial
