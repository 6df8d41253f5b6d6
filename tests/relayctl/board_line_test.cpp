/*
 * Opens a board's line on a pseudo-terminal and checks its settings, its exclusive hold, its
 * traffic and its release. The tests play the board from the terminal's other end, while the line
 * opens the slave path as it would a serial port. Snapshots of the settings are compared before,
 * during and after an open. The line puts the settings back when it is destroyed, so the moment a
 * test lets go of it matters.
 */
#include "relayctl/board_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <thread>

#include "serial/last_resort_release.h"
#include "serial/port_connection.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/line_settings.h"
#include "tests/support/pseudo_terminal_io.h"
#include "tests/support/queued_hand_off.h"
#include "tests/support/temporary_folder.h"

namespace relay::relayctl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using relay::testing::LineSnapshot;
using relay::testing::ReadLine;

constexpr auto kPatience = 5s;  // bounds every wait; never reached when all is well

// The line starts as a new terminal's, so that every setting the open makes shows.
class LineOnPty : public ::testing::Test {
 protected:
  void SetUp() override { relay::testing::StartLikeANewTerminal(pty_); }

  // Opening gives either a line or an error code. A failure is reported here and returns null,
  // because GoogleTest's ASSERT macros cannot be used in a function that returns a value; callers
  // must check for null before using the line.
  std::unique_ptr<BoardLine> Open(const std::string& baud = "115200") {
    auto opened = BoardLine::Open(pty_.SlavePath(), baud);
    if (auto* why = std::get_if<std::error_code>(&opened)) {
      ADD_FAILURE() << "cannot open " << pty_.SlavePath() << ": " << why->message();
      return nullptr;
    }
    return std::move(std::get<0>(opened));
  }

  // Reads through the master end, which works both while the line holds the port and after it is
  // let go.
  LineSnapshot Line() const { return ReadLine(pty_.MasterFd()); }

  // Makes a single receive call, which may return nothing or only part of a reply, so a caller
  // that needs a whole reply must loop.
  std::string ReceiveOnce(BoardLine& line) {
    std::array<std::uint8_t, 64> buffer{};
    const std::size_t got = line.Receive(buffer);
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }

  // As a member it outlives the lines that tests hold in local variables, which still need the
  // terminal to put its settings back.
  relay::sim::PseudoTerminal pty_;
};

// The window's own open, on a line of its own, for comparison.
LineSnapshot LineAsTheWindowSetsIt(const std::string& baud) {
  relay::sim::PseudoTerminal pty;
  relay::testing::StartLikeANewTerminal(pty);
  relay::serial::PortSelection selection{pty.SlavePath(), baud};
  relay::testing::QueuedHandOff hand_off;
  relay::serial::PortConnection connection(selection, hand_off, [](std::uint8_t) {});
  EXPECT_TRUE(connection.Connect());
  // Taken before the release, so that it shows the line as connected.
  const LineSnapshot line = ReadLine(pty.MasterFd());
  connection.ReleaseOnExit();
  return line;
}

TEST_F(LineOnPty, SetsTheLineUpAsTheWindowsConnectDoes) {
  // Each pass destroys its line at the end, so the next rate starts again from the restored
  // settings. Linux's termios has no speed constant for 250000, unlike the other three.
  for (const std::string baud : {"115200", "9600", "1200", "250000"}) {
    const LineSnapshot expected = LineAsTheWindowSetsIt(baud);
    const auto line = Open(baud);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(Line() == expected) << baud;
  }
}

TEST_F(LineOnPty, PutsTheRecordBackAndLetsOthersInWhenLetGo) {
  const LineSnapshot before = Line();
  auto line = Open();
  ASSERT_NE(line, nullptr);
  // Without a visible change here, the later check that the settings are back would pass even if
  // nothing restored them.
  ASSERT_FALSE(Line() == before);
  EXPECT_TRUE(relay::serial::ProbeExclusive(pty_.SlavePath())) << "held while open";
  line.reset();
  EXPECT_TRUE(Line() == before);
  EXPECT_FALSE(relay::serial::ProbeExclusive(pty_.SlavePath()));
}

// What a crash signal's handler runs must find this line and its record.
TEST_F(LineOnPty, IsRememberedForTheLastResortRelease) {
  const LineSnapshot before = Line();
  auto line = Open();
  ASSERT_NE(line, nullptr);
  // Called while the line is still open, so the settings checked next were put back by this call
  // and not by the line's destructor.
  relay::serial::ReleaseRememberedPort();
  EXPECT_TRUE(Line() == before);
}

TEST_F(LineOnPty, SendsCommandsWhole) {
  auto line = Open();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->Send("#TST"));
  EXPECT_EQ(relay::testing::ReadFromPort(pty_, 4, kPatience), "#TST");
}

TEST_F(LineOnPty, DropsWhatCameBeforeItOpenedAndReceivesWhatComesAfter) {
  relay::testing::WriteToPort(pty_, "@R21@TSO\n");
  auto line = Open();
  ASSERT_NE(line, nullptr);
  // Nothing new has been written yet, so any text here would be left over from before the open.
  EXPECT_EQ(ReceiveOnce(*line), "");
  relay::testing::WriteToPort(pty_, "@R11");
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (received.size() < 4 && std::chrono::steady_clock::now() < deadline)
    received += ReceiveOnce(*line);
  EXPECT_EQ(received, "@R11");
}

// A late reply may come while the line is open but before the next command:
// it is no answer to that command either.
TEST_F(LineOnPty, DropsWhatCameBeforeEachCommand) {
  auto line = Open();
  ASSERT_NE(line, nullptr);
  relay::testing::WriteToPort(pty_, "@R21");
  int unread = 0;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // FIONREAD counts the bytes waiting on the slave side. All four must be there before the command
  // is sent: one arriving after the send has dropped old input would be taken for part of the next
  // reply.
  while (::ioctl(pty_.SlaveFd(), FIONREAD, &unread) == 0 && unread < 4 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(unread, 4) << "the late reply waits on the line";
  // "@R21" names the same relay as "#R20", so if it stayed on the line it could pass for the
  // answer.
  ASSERT_TRUE(line->Send("#R20"));
  EXPECT_EQ(ReceiveOnce(*line), "");
  relay::testing::WriteToPort(pty_, "@R20");
  std::string received;
  // Uses what remains of the deadline set for the earlier wait, so the two waits together stay
  // within one kPatience.
  while (received.size() < 4 && std::chrono::steady_clock::now() < deadline)
    received += ReceiveOnce(*line);
  EXPECT_EQ(received, "@R20");
}

TEST(BoardLineOpen, SaysWhyAPortDoesNotOpen) {
  relay::sim::PseudoTerminal held;
  relay::os::UniqueFd other(::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(other.Valid());
  // An flock lock belongs to the open file description, so this one conflicts with a second open
  // even within the same process. That makes the first case below report a busy device.
  ASSERT_EQ(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  const relay::testing::TemporaryFolder temporary("relayctl-plain");
  // An ordinary file opens without trouble but is no terminal, so terminal requests on it fail
  // with ENOTTY, the second case's error.
  const fs::path file = temporary / "plain";
  std::ofstream(file) << "not a port";

  const struct {
    std::string device;
    std::errc why;
  } cases[] = {
      {held.SlavePath(), std::errc::device_or_resource_busy},
      {file.string(), std::errc::inappropriate_io_control_operation},
      {"/nonexistent/ttyUSB0", std::errc::no_such_file_or_directory},
  };
  for (const auto& row : cases) {
    const auto opened = BoardLine::Open(row.device, "115200");
    const auto* why = std::get_if<std::error_code>(&opened);
    ASSERT_NE(why, nullptr) << row.device;
    EXPECT_EQ(*why, std::make_error_code(row.why)) << row.device;
  }
}

}  // namespace
}  // namespace relay::relayctl
