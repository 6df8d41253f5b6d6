/*
 * Exercises PortConnection on a pseudo-terminal, with the test playing both the board, through the
 * master side, and the window's thread. Bytes written to the master are picked up by the
 * connection's reader thread, passed through QueuedHandOff as display steps, and end in shown_
 * when those steps are run. Besides the replies, the tests watch what a close must leave behind:
 * the earlier line settings, a port that can be opened exclusively again, and no extra thread.
 */
#include "serial/port_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "sim/pseudo_terminal.h"
#include "tests/support/line_settings.h"
#include "tests/support/process_probe.h"
#include "tests/support/pseudo_terminal_io.h"
#include "tests/support/queued_hand_off.h"

namespace relay::serial {
namespace {

using namespace std::chrono_literals;
using relay::testing::LineSnapshot;
using relay::testing::QueuedHandOff;
using relay::testing::ReadFromPort;
using relay::testing::ReadLine;
using relay::testing::WriteToPort;

constexpr auto kPatience = 5s;  // bounds every wait; never reached when all is well

// The connection as the window holds it; the test's thread is the window's.
// The line starts as a new terminal's, not raw.
class ConnectionOnPty : public ::testing::Test {
 protected:
  void SetUp() override { relay::testing::StartLikeANewTerminal(pty_); }
  // Received bytes get into shown_ by way of queued steps, so a test has to run them here rather
  // than just wait.
  bool ShowUntil(std::size_t count) {
    return hand_off_.RunStepsUntil([&] { return shown_.size() >= count; }, kPatience);
  }
  LineSnapshot Line() const { return ReadLine(pty_.MasterFd()); }

  relay::sim::PseudoTerminal pty_;
  // Tests change this after connection_ is built, and the next Connect uses the new values.
  PortSelection selection_{pty_.SlavePath(), "115200"};
  QueuedHandOff hand_off_;
  std::string shown_;
  // Declared after the terminal, the selection, the hand-off and shown_, so it is destroyed before
  // them; its callback writes to shown_, which must outlive it.
  PortConnection connection_{selection_, hand_off_,
                             [this](std::uint8_t byte) { shown_ += static_cast<char>(byte); }};
  // Counted with the connection built but not open, so an open port should show as exactly one
  // thread more.
  const std::size_t threads_before_ = relay::testing::RunningThreads();
};

TEST_F(ConnectionOnPty, ConnectSetsLineAndTimeoutsAndStartsTheReader) {
  ASSERT_TRUE(connection_.Connect());
  EXPECT_TRUE(connection_.PortOpen());
  EXPECT_TRUE(connection_.ReaderRunning());
  EXPECT_EQ(connection_.ModeString(), "115200,N,8,1");
  EXPECT_EQ(relay::testing::RunningThreads(), threads_before_ + 1);

  const LineSnapshot line = Line();
  EXPECT_EQ(line.speeds.output, 115200u);
  // With VMIN 0 and VTIME 1 a read returns after at most a tenth of a second without data, so the
  // reader is never held in a read for long on a quiet line.
  EXPECT_EQ(line.settings.c_cc[VMIN], 0);
  EXPECT_EQ(line.settings.c_cc[VTIME], 1);
  // Replies must arrive byte for byte: no waiting for a line end, no echo back to the board, no
  // carriage return turned into a newline, and no byte taken as flow control.
  EXPECT_EQ(line.settings.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(line.settings.c_iflag & (ICRNL | IXON | IXOFF), 0u);
  EXPECT_EQ(line.settings.c_oflag & OPOST, 0u);
  // CRTSCTS is in the mask but not in the expected value, so this also checks that hardware flow
  // control is off.
  EXPECT_EQ(line.settings.c_cflag & (CLOCAL | CREAD | CRTSCTS),
            static_cast<tcflag_t>(CLOCAL | CREAD));
}

TEST_F(ConnectionOnPty, DisconnectPutsThePortBackAsItWas) {
  // A baud text that is no number still lets Connect succeed, and the close must restore the line
  // in that case too.
  for (const char* baud : {"115200", "250000", "not a number"}) {
    SCOPED_TRACE(baud);
    selection_.BaudText = baud;
    const LineSnapshot before = Line();
    ASSERT_TRUE(connection_.Connect());
    EXPECT_TRUE(connection_.Disconnect());
    EXPECT_FALSE(connection_.PortOpen());
    EXPECT_FALSE(connection_.ReaderRunning());
    EXPECT_TRUE(Line() == before);
    EXPECT_TRUE(CanOpenExclusive(pty_.SlavePath()));
    EXPECT_EQ(relay::testing::RunningThreads(), threads_before_);
  }
}

TEST_F(ConnectionOnPty, BoardRepliesReachTheDisplayStep) {
  ASSERT_TRUE(connection_.Connect());
  // The length is given because the reply holds a zero byte; without it the string would end after
  // "@R01".
  WriteToPort(pty_, std::string("@R01\0@TS\x4F", 9));
  ASSERT_TRUE(ShowUntil(9));
  EXPECT_EQ(shown_, std::string("@R01\0@TS\x4F", 9));
}

TEST_F(ConnectionOnPty, SendWritesTheWholeCommandOnlyWhileOpen) {
  // Sent while closed, this must be dropped and not kept for later: the first four bytes the board
  // reads are "#R01".
  connection_.Send("#TST");
  ASSERT_TRUE(connection_.Connect());
  connection_.Send("#R01");
  EXPECT_EQ(ReadFromPort(pty_, 4, 1s), "#R01");
  EXPECT_TRUE(connection_.Disconnect());
  connection_.Send("#TX1");
  EXPECT_EQ(ReadFromPort(pty_, 8, 200ms), "");
}

TEST_F(ConnectionOnPty, MissingDeviceFailsWithoutAReader) {
  selection_.PortName = pty_.SlavePath() + "-missing";
  EXPECT_FALSE(connection_.Connect());
  EXPECT_FALSE(connection_.PortOpen());
  EXPECT_FALSE(connection_.ReaderRunning());
  EXPECT_EQ(relay::testing::RunningThreads(), threads_before_);
}

TEST_F(ConnectionOnPty, DisconnectWhenClosedDoesNothing) {
  EXPECT_FALSE(connection_.Disconnect());
  EXPECT_EQ(hand_off_.ProcessMessagesCalls(), 0);
  ASSERT_TRUE(connection_.Connect());
  EXPECT_TRUE(connection_.Disconnect());
  EXPECT_EQ(hand_off_.ProcessMessagesCalls(), 1);
  EXPECT_FALSE(connection_.Disconnect());
  EXPECT_EQ(hand_off_.ProcessMessagesCalls(), 1);
}

TEST_F(ConnectionOnPty, ConnectWhileOpenKeepsThePortItHas) {
  ASSERT_TRUE(connection_.Connect());
  // False here means that this call opened nothing, not that the port is closed. The byte sent
  // next shows that the first reader still works.
  EXPECT_FALSE(connection_.Connect());
  EXPECT_EQ(relay::testing::RunningThreads(), threads_before_ + 1);
  WriteToPort(pty_, "k");
  ASSERT_TRUE(ShowUntil(1));
}

TEST_F(ConnectionOnPty, ReopeningKeepsTheModeStringAndLeaksNothing) {
  const std::size_t descriptors_before = relay::testing::OpenDescriptors();
  for (int cycle = 0; cycle < 12; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(connection_.Connect());
    EXPECT_EQ(connection_.ModeString(), "115200,N,8,1");
    ASSERT_TRUE(connection_.Disconnect());
  }
  EXPECT_EQ(relay::testing::OpenDescriptors(), descriptors_before);
  EXPECT_EQ(relay::testing::RunningThreads(), threads_before_);
}

// The window lets its messages run inside Disconnect; a handler run there may
// ask to close or open again.
TEST_F(ConnectionOnPty, HandlersNestedInDisconnectAreRefused) {
  ASSERT_TRUE(connection_.Connect());
  std::optional<bool> nested_disconnect, nested_connect;
  // The handler runs when Disconnect lets messages through. The optionals tell a refusal from a
  // handler that never ran, since an empty one does not equal false.
  hand_off_.PostEvent([&] {
    nested_disconnect = connection_.Disconnect();
    nested_connect = connection_.Connect();
  });
  EXPECT_TRUE(connection_.Disconnect());
  EXPECT_EQ(nested_disconnect, false);
  EXPECT_EQ(nested_connect, false);
  EXPECT_FALSE(connection_.PortOpen());
  EXPECT_EQ(relay::testing::RunningThreads(), threads_before_);
  // The refusal lasts only as long as the close; afterwards the same connection opens again.
  EXPECT_TRUE(connection_.Connect());
}

TEST_F(ConnectionOnPty, WindowClosingInsideDisconnectClosesOnce) {
  ASSERT_TRUE(connection_.Connect());
  // The nested release and the outer Disconnect both want to close the port, and the outer call
  // must still report success.
  hand_off_.PostEvent([&] { connection_.ReleaseOnExit(); });
  EXPECT_TRUE(connection_.Disconnect());
  EXPECT_FALSE(connection_.PortOpen());
  EXPECT_EQ(relay::testing::RunningThreads(), threads_before_);
  EXPECT_TRUE(CanOpenExclusive(pty_.SlavePath()));
}

TEST_F(ConnectionOnPty, FailingNestedHandlerStillClosesThePort) {
  ASSERT_TRUE(connection_.Connect());
  hand_off_.PostEvent([] { throw std::runtime_error("handler failed"); });
  // The exception reaches the caller, but only once the port is closed and the reader has ended.
  EXPECT_THROW(connection_.Disconnect(), std::runtime_error);
  EXPECT_FALSE(connection_.PortOpen());
  EXPECT_EQ(relay::testing::RunningThreads(), threads_before_);
  EXPECT_TRUE(CanOpenExclusive(pty_.SlavePath()));
}

// A reader waiting on a display step when the close begins: its step runs,
// the byte after it is never shown, and the port closes.
TEST_F(ConnectionOnPty, DisconnectReleasesAReaderBlockedInItsHandOff) {
  ASSERT_TRUE(connection_.Connect());
  WriteToPort(pty_, "XYZ");
  // Waits until the step for "X" is queued without running it, so the close begins with the reader
  // held there.
  ASSERT_TRUE(hand_off_.WaitForStep(kPatience));
  EXPECT_TRUE(connection_.Disconnect());
  EXPECT_EQ(shown_, "X");
  EXPECT_EQ(relay::testing::RunningThreads(), threads_before_);
  EXPECT_TRUE(CanOpenExclusive(pty_.SlavePath()));
}

// On exit the window's loop is gone: nothing runs messages any more.
TEST_F(ConnectionOnPty, ReleaseOnExitEndsAReaderBlockedInItsHandOff) {
  ASSERT_TRUE(connection_.Connect());
  WriteToPort(pty_, "XYZ");
  ASSERT_TRUE(hand_off_.WaitForStep(kPatience));
  const LineSnapshot opened = Line();
  connection_.ReleaseOnExit();
  // Zero calls shows that the release did not rely on the message loop to free the reader.
  EXPECT_EQ(hand_off_.ProcessMessagesCalls(), 0);
  EXPECT_EQ(relay::testing::RunningThreads(), threads_before_);
  EXPECT_FALSE(Line() == opened);  // settings put back
  EXPECT_TRUE(CanOpenExclusive(pty_.SlavePath()));
  connection_.Send("#TST");  // after the release: no write to a closed descriptor
  EXPECT_EQ(ReadFromPort(pty_, 8, 100ms), "");
}

TEST_F(ConnectionOnPty, DestroyingAnOpenConnectionReleasesIt) {
  {
    // Shares selection_ and hand_off_ with connection_, which stays closed. Its destructor has to
    // end a reader whose step nobody will run.
    PortConnection another(selection_, hand_off_, [](std::uint8_t) {});
    ASSERT_TRUE(another.Connect());
    WriteToPort(pty_, "X");
    ASSERT_TRUE(hand_off_.WaitForStep(kPatience));
  }
  EXPECT_EQ(relay::testing::RunningThreads(), threads_before_);
  EXPECT_TRUE(CanOpenExclusive(pty_.SlavePath()));
}

TEST_F(ConnectionOnPty, UnpluggedWhileOpenCostsNoCpuAndStillCloses) {
  ASSERT_TRUE(connection_.Connect());
  pty_.HangUp();
  // Reads on a hung-up terminal return at once instead of waiting out VTIME, so a reader that
  // simply retried would fill a core. The limit allows about 50ms of CPU time in the 500ms.
  EXPECT_LT(relay::testing::CpuShareWhileSleeping(500ms), 0.10);
  EXPECT_TRUE(connection_.Disconnect());
  EXPECT_FALSE(connection_.PortOpen());
  EXPECT_EQ(relay::testing::RunningThreads(), threads_before_);
}

}  // namespace
}  // namespace relay::serial
