/*
 * Drives a SimulatedBoard through its pseudo-terminal, comparing what a client reads with what the
 * board reports through Mask, Received and Failure. Replies are compared byte for byte, so their
 * order counts too. The fixture holds a default board with one client already open; tests that
 * need options, or must choose when the client opens, build their own board. The fixture checks
 * Failure after the test body, while the other tests check it only where they say so.
 */
#include "sim/simulated_board.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/support/descriptor_io.h"
#include "tests/support/pty_client.h"

namespace relay::sim {
namespace {

using namespace std::chrono_literals;
using relay::testing::OpenClient;
using relay::testing::ReadUpTo;
using relay::testing::StaysQuiet;
using relay::testing::WriteAll;

// One board and one client on its device, as the panel would hold it.
class BoardWithClient : public ::testing::Test {
 protected:
  BoardWithClient() { Reopen(); }

  // A failed ASSERT returns from this function only. In the constructor that still makes
  // GoogleTest skip the test body, but a test that calls Reopen itself carries on with an invalid
  // client.
  void Reopen() {
    client_ = OpenClient(board_.SlavePath());
    ASSERT_TRUE(client_.Valid()) << board_.SlavePath();
  }

  // A missing reply comes back as a short string, which fails the caller's comparison. The write
  // is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
  std::string Ask(std::string_view command, std::size_t reply_size = 4) {
    EXPECT_TRUE(WriteAll(client_.Get(), command));
    return ReadUpTo(client_.Get(), reply_size);
  }

  void TearDown() override { EXPECT_EQ(board_.Failure(), ""); }

  // Declared before the client, so the device exists until the client has closed it.
  SimulatedBoard board_;
  UniqueFd client_;
};

TEST_F(BoardWithClient, SwitchesARelayAndAnswers) {
  EXPECT_EQ(Ask("#R21"), "@R21");
  EXPECT_EQ(board_.Mask(), RelayBit(2));
  // The letter is '@' plus the mask: 'B' is 0x42, so relay 2 weighs 2 here, not 4.
  EXPECT_EQ(Ask("#TST"), "@TSB");
}

TEST_F(BoardWithClient, RecordsEverythingTheClientSent) {
  // The two test commands have no answer; the status that follows shows
  // that nothing came before its own reply.
  ASSERT_TRUE(WriteAll(client_.Get(), "#"));
  ASSERT_TRUE(WriteAll(client_.Get(), "AT\r\n"));
  EXPECT_EQ(Ask("#TST"), "@TX0");
  // Nine is 1 + 4 + 4 bytes: "#", "AT\r\n" and "#TST". Waiting for them all keeps the comparison
  // below from running ahead of the board's record.
  ASSERT_TRUE(board_.WaitForReceived(9, 5s));
  EXPECT_EQ(board_.Received(), "#AT\r\n#TST");
}

TEST_F(BoardWithClient, AnswersCommandsSentInPieces) {
  ASSERT_TRUE(WriteAll(client_.Get(), "#T"));
  // Without this wait the board could read both pieces at once, and the split would go untested.
  ASSERT_TRUE(board_.WaitForReceived(2, 5s));
  // "X1" completes "#TX1", while "#R0" stays unfinished until the "0" below makes it "#R00". That
  // turns relay 0 off and leaves the other three on.
  EXPECT_EQ(Ask("X1#R0"), "@TX1");
  EXPECT_EQ(Ask("0"), "@R00");
  EXPECT_EQ(board_.Mask(), RelayBit(1) | RelayBit(2) | RelayBit(3));
}

TEST_F(BoardWithClient, KeepsWorkingWhenTheClientClosesAndReopens) {
  EXPECT_EQ(Ask("#TX1"), "@TX1");
  for (int round = 0; round < 3; ++round) {
    // Closing first leaves a moment with no client at all; Reopen alone would open the new
    // descriptor while the old one was still open.
    client_.Reset();
    Reopen();
    EXPECT_EQ(Ask("#R30"), "@R30") << "round " << round;
    EXPECT_EQ(Ask("#R31"), "@R31") << "round " << round;
  }
  EXPECT_EQ(Ask("#TST"), "@TSO");
}

TEST_F(BoardWithClient, FloodArrivesCompleteAndInOrder) {
  const Flood flood = board_.StartFlood(300'000);
  // The mask is already that of the flood's end, before the client has read anything.
  EXPECT_EQ(board_.Mask(), flood.final_mask);
  const std::string got = ReadUpTo(client_.Get(), flood.bytes.size(), 30s);
  // Must stop the test on a mismatch: std::mismatch below walks flood.bytes for the length of got.
  ASSERT_EQ(got.size(), flood.bytes.size());
  EXPECT_TRUE(got == flood.bytes)
      << "first difference at "
      << std::mismatch(got.begin(), got.end(), flood.bytes.begin()).first - got.begin();
  // The board then agrees with the last frame of the flood.
  EXPECT_EQ(Ask("#TST"), BoardLogic(flood.final_mask).StatusReply());
}

// The largest flood relay-board-sim accepts, 16 GiB: the board makes it as
// it writes it, so it can queue it at all.
TEST_F(BoardWithClient, QueuesAFloodFarLargerThanItCouldHold) {
  constexpr std::size_t kLargest = std::size_t{1} << 34;
  const RelayMask final_mask = board_.QueueFlood(kLargest);
  EXPECT_EQ(board_.Mask(), final_mask);
  std::string beginning;
  // Size and starting mask must match the queued flood for the bytes to agree. AppendTo may add
  // less than the 1 MiB asked for, so the read below goes by beginning.size().
  FloodGenerator(kLargest, 0).AppendTo(beginning, 1 << 20);
  EXPECT_TRUE(ReadUpTo(client_.Get(), beginning.size(), 30s) == beginning);
}

TEST_F(BoardWithClient, RepliesQueueBehindAFlood) {
  const Flood flood = board_.StartFlood(10'000, 99);
  ASSERT_TRUE(WriteAll(client_.Get(), "#R01"));
  // Reads four bytes past the flood, so a reply slipped in among the flood's bytes would fail the
  // comparison.
  const std::string got = ReadUpTo(client_.Get(), flood.bytes.size() + 4);
  EXPECT_EQ(got, flood.bytes + "@R01");
}

// A flood larger than the pseudo-terminal can hold, with nobody reading:
// the board must wait for room, neither dropping bytes nor spinning.
TEST(SimulatedBoard, FloodWaitsForALateReader) {
  SimulatedBoard board;
  const Flood flood = board.StartFlood(1'000'000, 5);
  // Opened only after the flood has begun, so bytes already waiting in the terminal must survive
  // the open.
  UniqueFd client = OpenClient(board.SlavePath());
  ASSERT_TRUE(client.Valid());
  const std::string got = ReadUpTo(client.Get(), flood.bytes.size(), 60s);
  EXPECT_EQ(got.size(), flood.bytes.size());
  EXPECT_TRUE(got == flood.bytes);
  EXPECT_EQ(board.Failure(), "");
}

TEST(SimulatedBoard, StopsWhileItsOutputIsStuck) {
  SimulatedBoard board;
  board.StartFlood(1'000'000);
  board.Stop();  // returns although nobody ever reads; ctest's time-out bounds it
  board.Stop();
  EXPECT_EQ(board.Failure(), "");
}

TEST(SimulatedBoard, StartsWithTheGivenRelays) {
  SimulatedBoard board({.initial_mask = 9});
  UniqueFd client = OpenClient(board.SlavePath());
  ASSERT_TRUE(WriteAll(client.Get(), "#TST"));
  EXPECT_EQ(ReadUpTo(client.Get(), 4), "@TSI");
}

TEST(SimulatedBoard, WaitsBeforeReplying) {
  constexpr auto kDelay = 150ms;
  SimulatedBoard board({.reply_delay = kDelay});
  UniqueFd client = OpenClient(board.SlavePath());
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(WriteAll(client.Get(), "#R11#R21"));
  EXPECT_EQ(ReadUpTo(client.Get(), 8), "@R11@R21");
  // Only a lower bound, so a slow machine cannot fail it. It does not tell one delay for both
  // replies from one delay for each.
  EXPECT_GE(std::chrono::steady_clock::now() - sent, kDelay);
}

TEST(SimulatedBoard, LateRepliesFaultAnswersLate) {
  // No reply_delay is set, so the lateness comes from the fault alone.
  SimulatedBoard board({.faults = {FirmwareFault::kLateReplies}});
  UniqueFd client = OpenClient(board.SlavePath());
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(WriteAll(client.Get(), "#R11"));
  EXPECT_EQ(ReadUpTo(client.Get(), 4), "@R11");
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(kLateReplyMs));
}

// Every open of the device is a reset, whatever name it is opened by; a
// client that keeps it open keeps the relays.
TEST(SimulatedBoard, ResetOnOpenFaultTurnsTheRelaysOffAtEveryOpen) {
  SimulatedBoard board({.initial_mask = 9, .faults = {FirmwareFault::kResetOnOpen}});
  UniqueFd client = OpenClient(board.SlavePath());
  ASSERT_TRUE(WriteAll(client.Get(), "#TST"));
  EXPECT_EQ(ReadUpTo(client.Get(), 4), "@TX0");
  ASSERT_TRUE(WriteAll(client.Get(), "#R21#TST"));
  // 'B' shows that relay 2 stayed on between two commands within one open.
  EXPECT_EQ(ReadUpTo(client.Get(), 8), "@R21@TSB");
  client.Reset();
  client = OpenClient(board.SlavePath());
  ASSERT_TRUE(WriteAll(client.Get(), "#TST"));
  EXPECT_EQ(ReadUpTo(client.Get(), 4), "@TX0");
}

// The counterpart of the test above: without the fault, mask 9 survives two opens and reads as '@'
// + 9, 'I'.
TEST(SimulatedBoard, GoodFirmwareKeepsItsRelaysAcrossOpens) {
  SimulatedBoard board({.initial_mask = 9});
  UniqueFd client = OpenClient(board.SlavePath());
  client.Reset();
  client = OpenClient(board.SlavePath());
  ASSERT_TRUE(WriteAll(client.Get(), "#TST"));
  EXPECT_EQ(ReadUpTo(client.Get(), 4), "@TSI");
}

TEST(SimulatedBoard, SendsStatusUnasked) {
  SimulatedBoard board({.initial_mask = 5, .status_every = 20ms});
  UniqueFd client = OpenClient(board.SlavePath());
  EXPECT_EQ(ReadUpTo(client.Get(), 12), "@TSE@TSE@TSE");
  EXPECT_EQ(board.Received(), "");
}

TEST(SimulatedBoard, SaysNothingUnasked) {
  SimulatedBoard board;
  UniqueFd client = OpenClient(board.SlavePath());
  // Five times the 20ms period used in the test above.
  EXPECT_TRUE(StaysQuiet(client.Get(), 100ms));
}

TEST(SimulatedBoard, ClosesEveryDescriptorItOpened) {
  const auto open_descriptors = [] {
    int count = 0;
    // fcntl gives -1 for a number that is not open, so this counts the open descriptors below
    // 1024.
    for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return count;
  };
  const int before = open_descriptors();
  // Each board is destroyed before the next is made; a single descriptor leaked per board would
  // raise the count by 20.
  for (int i = 0; i < 20; ++i) SimulatedBoard board;
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
}  // namespace relay::sim
