// A device that goes away while its port is open, and comes back: the
// connection stays open but lost, writes nothing, burns no processor time,
// and opens the same device again by itself once it is back.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <list>
#include <string>

#include "serial/port_connection.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/line_settings.h"
#include "tests/support/process_probe.h"
#include "tests/support/pseudo_terminal_io.h"
#include "tests/support/queued_hand_off.h"
#include "tests/support/temporary_folder.h"

namespace relay::serial {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using relay::testing::LineSnapshot;
using relay::testing::QueuedHandOff;
using relay::testing::ReadFromPort;
using relay::testing::ReadLine;
using relay::testing::WriteToPort;

constexpr auto kPatience = 5s;  // bounds every wait; never reached when all is well

bool HeldExclusively(const relay::sim::PseudoTerminal& pty) {
  int exclusive = 0;
  return ::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

// Boards as pseudo-terminals behind links in a device folder of our own, and
// a by-id folder as udev keeps it. The test's thread is the window's.
class Replug : public ::testing::Test {
 protected:
  Replug() {
    fs::create_directories(dev_);
    fs::create_directories(by_id_);
    connection_.SetByIdFolder(by_id_);
    connection_.SetReopenedHandler([this] {
      ++reopened_;
      connection_.Send("#TST");
    });
    connection_.SetLostHandler([this] { ++lost_; });
  }
  ~Replug() override { connection_.ReleaseOnExit(); }

  // A new board; the device link `name` is made (or moved) to point at it.
  relay::sim::PseudoTerminal& PlugIn(const std::string& name) {
    relay::sim::PseudoTerminal& pty = boards_.emplace_back();
    Point(dev_ / name, pty.SlavePath());
    return pty;
  }
  // Links appear at once, as udev makes them: by renaming over.
  static void Point(const fs::path& link, const fs::path& target) {
    const fs::path fresh = link.string() + ".new";
    fs::create_symlink(target, fresh);
    fs::rename(fresh, link);
  }
  bool RunUntil(const std::function<bool()>& done) {
    return hand_off_.RunStepsUntil(done, kPatience);
  }
  void Open(const std::string& name) {
    selection_.PortName = (dev_ / name).string();
    ASSERT_TRUE(connection_.Connect());
  }
  void Unplug(relay::sim::PseudoTerminal& pty) {
    pty.HangUp();
    ASSERT_TRUE(RunUntil([&] { return connection_.Lost(); }));
  }

  relay::testing::TemporaryFolder temporary_{"relay-panel-replug"};
  const fs::path root_ = temporary_.Path();
  const fs::path dev_ = root_ / "dev";
  const fs::path by_id_ = root_ / "serial-by-id";
  std::list<relay::sim::PseudoTerminal> boards_;
  PortSelection selection_{"", "115200"};
  QueuedHandOff hand_off_;
  std::string shown_;
  int reopened_ = 0;
  int lost_ = 0;
  PortConnection connection_{selection_, hand_off_,
                             [this](std::uint8_t byte) { shown_ += static_cast<char>(byte); }};
};

TEST_F(Replug, ALostPortStaysOpenWritesNothingAndBurnsNoProcessor) {
  relay::sim::PseudoTerminal& board = PlugIn("ttyS0");
  Open("ttyS0");
  Unplug(board);
  EXPECT_TRUE(connection_.PortOpen());
  connection_.Send("#R01");  // must not reach anything, nor fail
  EXPECT_LT(relay::testing::CpuShareWhileSleeping(500ms), 0.10);
  EXPECT_TRUE(connection_.Disconnect());
  EXPECT_FALSE(connection_.PortOpen());
  EXPECT_FALSE(connection_.Lost());
}

TEST_F(Replug, TheSamePathComingBackIsOpenedAgainAndAskedForItsState) {
  relay::sim::PseudoTerminal& first = PlugIn("ttyS0");
  Open("ttyS0");
  Unplug(first);
  relay::sim::PseudoTerminal& second = PlugIn("ttyS0");
  ASSERT_TRUE(RunUntil([&] { return reopened_ == 1; }));
  EXPECT_FALSE(connection_.Lost());
  EXPECT_TRUE(HeldExclusively(second));
  EXPECT_EQ(ReadFromPort(second, 4, kPatience), "#TST");
  WriteToPort(second, "@TX0");
  EXPECT_TRUE(RunUntil([&] { return shown_ == "@TX0"; }));
}

// Looking for the device again and again while it is away tells of the
// loss once; every unplug after a replug is told again.
TEST_F(Replug, EachLossIsToldOnceOnTheWindowsThread) {
  sim::PseudoTerminal& first = PlugIn("ttyS0");
  Open("ttyS0");
  EXPECT_EQ(lost_, 0);
  Unplug(first);
  EXPECT_EQ(lost_, 1);
  hand_off_.RunStepsUntil([] { return false; }, 1500ms);  // a look or two more
  EXPECT_EQ(lost_, 1);
  sim::PseudoTerminal& second = PlugIn("ttyS0");
  ASSERT_TRUE(RunUntil([&] { return reopened_ == 1; }));
  EXPECT_EQ(lost_, 1);
  Unplug(second);
  EXPECT_EQ(lost_, 2);
}

TEST_F(Replug, ClosingWhileLostEndsTheWait) {
  relay::sim::PseudoTerminal& first = PlugIn("ttyS0");
  Open("ttyS0");
  Unplug(first);
  EXPECT_TRUE(connection_.Disconnect());
  relay::sim::PseudoTerminal& second = PlugIn("ttyS0");
  hand_off_.RunStepsUntil([] { return false; }, 300ms);
  EXPECT_EQ(reopened_, 0);
  EXPECT_FALSE(HeldExclusively(second));
  EXPECT_FALSE(connection_.PortOpen());
}

// A device that comes back is a new terminal, its line as the system makes
// every new one (line editing, echo, output processing, another speed), not
// as the port had it: the reopen sets the line up again as the open did.
TEST_F(Replug, ADeviceBackAsANewTerminalIsSetUpAsAtTheFirstOpen) {
  relay::sim::PseudoTerminal& first = PlugIn("ttyS0");
  relay::testing::StartLikeANewTerminal(first);
  Open("ttyS0");
  const LineSnapshot opened = ReadLine(first.MasterFd());
  Unplug(first);

  relay::sim::PseudoTerminal& second = PlugIn("ttyS0");
  // Before the window's thread looks again, so the reopen finds it so.
  relay::testing::StartLikeANewTerminal(second);
  ASSERT_FALSE(ReadLine(second.MasterFd()) == opened) << "the open changed nothing";
  ASSERT_TRUE(RunUntil([&] { return reopened_ == 1; }));
  const LineSnapshot reopened = ReadLine(second.MasterFd());
  EXPECT_EQ(reopened.speeds.output, 115200u);
  EXPECT_EQ(reopened.settings.c_lflag & (ICANON | ECHO), 0u) << "line editing or echo left on";
  EXPECT_EQ(reopened.settings.c_oflag & OPOST, 0u) << "output processing left on";
  EXPECT_EQ(reopened.settings.c_iflag & ICRNL, 0u) << "carriage returns still translated";
  EXPECT_TRUE(reopened == opened) << "set up otherwise than at the first open";
}

// A USB adapter is known by its by-id link, which follows it to whatever
// ttyUSB number it gets; another adapter at its old number is not it.
TEST_F(Replug, AUsbAdapterIsFollowedToItsNewNumberAndNoOtherIsOpened) {
  relay::sim::PseudoTerminal& adapter = PlugIn("ttyUSB0");
  Point(by_id_ / "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0", dev_ / "ttyUSB0");
  Open("ttyUSB0");
  Unplug(adapter);
  fs::remove(by_id_ / "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");

  relay::sim::PseudoTerminal& other = PlugIn("ttyUSB0");
  Point(by_id_ / "usb-Prolific_PL2303_B20X9999-if00-port0", dev_ / "ttyUSB0");
  hand_off_.RunStepsUntil([] { return false; }, 300ms);
  EXPECT_EQ(reopened_, 0);
  EXPECT_FALSE(HeldExclusively(other));

  relay::sim::PseudoTerminal& back = PlugIn("ttyUSB1");
  Point(by_id_ / "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0", dev_ / "ttyUSB1");
  ASSERT_TRUE(RunUntil([&] { return reopened_ == 1; }));
  EXPECT_TRUE(HeldExclusively(back));
  EXPECT_FALSE(HeldExclusively(other));
  EXPECT_EQ(ReadFromPort(back, 4, kPatience), "#TST");
}

}  // namespace
}  // namespace relay::serial
