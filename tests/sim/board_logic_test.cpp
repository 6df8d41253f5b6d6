/*
 * Drives the simulated relay board with byte streams and compares its replies and relay mask with
 * tables of expected results. Feed takes a piece of the stream and returns what the board answers
 * to it; the mask and any half-received command stay in the BoardLogic object, so a test that
 * splits a command must keep to one object. The fault tests run a good and a faulty board side by
 * side on the same pieces, so that a difference can only come from the fault.
 */
#include "sim/board_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace relay::sim {
namespace {

struct Exchange {
  const char* name;
  RelayMask initial;
  std::vector<std::string> feeds;  // one Feed call each
  std::string replies;             // everything the feeds answered, in order
  // Checked for ignored input as well, where an empty reply alone would not show that no relay
  // switched.
  RelayMask final_mask;
};

// Relay 0 is the highest of the four bits and relay 3 the lowest, as the status rows show: relay 0
// alone answers 'H' (0x40 + 8), relay 3 alone 'A' (0x40 + 1), both together 'I' (0x40 + 9).
constexpr RelayMask kR0 = RelayBit(0), kR1 = RelayBit(1), kR2 = RelayBit(2), kR3 = RelayBit(3);

// A '#' starts a new command wherever it comes, even as the fourth byte: "#TX#R01" drops "#TX" and
// still switches relay 0. In the last row the literal is split so that "\0" does not swallow the
// '1' after it as an octal digit, and the length 8 keeps the zero byte from ending the string.
const Exchange kExchanges[] = {
    {"RelayOn", 0, {"#R21"}, "@R21", kR2},
    {"RelayOff", kAllRelaysOn, {"#R00"}, "@R00", kR1 | kR2 | kR3},
    {"RelayOnTwice", 0, {"#R01#R01"}, "@R01@R01", kR0},
    {"AllOn", kR1, {"#TX1"}, "@TX1", kAllRelaysOn},
    {"AllOff", kR0 | kR3, {"#TX0"}, "@TX0", 0},
    {"StatusRelay3", kR3, {"#TST"}, "@TSA", kR3},
    {"StatusRelays0And3", kR0 | kR3, {"#TST"}, "@TSI", kR0 | kR3},
    {"StatusRelay0", kR0, {"#TST"}, "@TSH", kR0},
    {"StatusAllOn", kAllRelaysOn, {"#TST"}, "@TSO", kAllRelaysOn},
    {"StatusAllOffSaysTX0", 0, {"#TST"}, "@TX0", 0},
    {"BackToBack", 0, {"#R01#R11#TST"}, "@R01@R11@TSL", kR0 | kR1},
    {"SwitchThenAllOff", 0, {"#R31#TX0#TST"}, "@R31@TX0@TX0", 0},
    {"SplitAcrossFeeds", 0, {"#R", "2", "1"}, "@R21", kR2},
    {"SplitStatus", kR1, {"#T", "ST#", "TX1"}, "@TSD@TX1", kAllRelaysOn},
    {"GarbageBefore", 0, {"xyz\r\n\x01\xff#R11"}, "@R11", kR1},
    {"HashRestartsCommand", 0, {"#R#R31"}, "@R31", kR3},
    {"HashInLastPlace", 0, {"#TX#R01"}, "@R01", kR0},
    {"DoubleHash", kR2, {"##TST"}, "@TSB", kR2},
    {"LoneHashIgnored", 0, {"#"}, "", 0},
    {"TestLineIgnored", 0, {"AT\r\n"}, "", 0},
    {"TestBytesThenCommand", 0, {"#", "AT\r\n", "#TST"}, "@TX0", 0},
    {"RelayFourIgnored", 0, {"#R41"}, "", 0},
    {"BadValueIgnored", 0, {"#R02#TX2"}, "", 0},
    {"LowerCaseIgnored", 0, {"#r01#tst"}, "", 0},
    {"ReplyFramesIgnored", 0, {"@R01@TX1"}, "", 0},
    {"WithoutHashIgnored", 0, {"R01TST"}, "", 0},
    {"UnknownCommandThenValid", 0, {"#TSX#R21"}, "@R21", kR2},
    {"ZeroBytesInside",
     0,
     {std::string("#R\0"
                  "1#R01",
                  8)},
     "@R01",
     kR0},
};

class BoardLogicExchange : public testing::TestWithParam<Exchange> {};

// One board takes all the feeds of a row, so "#R", "2", "1" must add up to one command and one
// reply.
TEST_P(BoardLogicExchange, AnswersAndSwitches) {
  const Exchange& exchange = GetParam();
  BoardLogic logic(exchange.initial);
  std::string replies;
  for (const std::string& feed : exchange.feeds) replies += logic.Feed(feed);
  EXPECT_EQ(replies, exchange.replies);
  EXPECT_EQ(logic.Mask(), exchange.final_mask);
}

// Row names become test names, so they must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Streams, BoardLogicExchange, testing::ValuesIn(kExchanges),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BoardLogic, StatusCoversEveryMask) {
  // Starts at 1 because a default board answers mask 0 with "@TX0", outside the rule. Mask 5, for
  // example, gives 0x45, so "@TSE".
  for (int mask = 1; mask <= kAllRelaysOn; ++mask) {
    BoardLogic logic(static_cast<RelayMask>(mask));
    EXPECT_EQ(logic.Feed("#TST"), std::string("@TS") + static_cast<char>(0x40 + mask));
  }
}

// The firmware that follows the status rule to the letter answers mask 0 as
// "@TS@"; only that answer differs, and it follows the relays as they change.
TEST(BoardLogic, AllOffStatusFrameIsTheStatusOfMaskZeroWhenAsked) {
  BoardLogic logic(0, AllOffStatus::kStatusFrame);
  EXPECT_EQ(logic.Feed("#TST"), "@TS@");
  // "#TX0" is still answered "@TX0", as a switching command; only the status query after it gives
  // "@TS@".
  EXPECT_EQ(logic.Feed("#R21#TST#TX0#TST"), "@R21@TSB@TX0@TS@");
  EXPECT_EQ(BoardLogic(0).Feed("#TST"), "@TX0");
}

TEST(BoardLogic, KeepsOnlyFourRelays) {
  BoardLogic logic(0xFF);
  EXPECT_EQ(logic.Mask(), kAllRelaysOn);
  // 0x31 is 0011 0001 in binary: the two upper bits fall away and 0x01, relay 3, stays. The
  // constructor and SetMask must both cut the mask.
  logic.SetMask(0x31);
  EXPECT_EQ(logic.Mask(), 0x01);
}

// Each fault of the firmware, against the good firmware's answer to the same
// bytes: what it changes, and that it changes nothing else.
struct FaultCase {
  const char* name;
  FirmwareFault fault;
  RelayMask initial;
  std::vector<std::string> feeds;  // one Feed call each
  std::string good;                // the good firmware's replies
  std::string faulty;
  RelayMask final_mask;  // the same for both
};

// How a stream is cut into feeds matters here: kLosesSecond counts commands within one feed, and
// kDropsSplit loses a command that spans two. A lost command is not carried out either, so
// "#R01#R11#R21" leaves relay 1 off. A silent relay does switch: "#R31#TST" answers "@TSA" with
// only the "@R31" missing.
const FaultCase kFaultCases[] = {
    {"ReversedStatus",
     FirmwareFault::kReversedStatus,
     kR0 | kR1,
     {"#TST"},
     "@TSL",
     "@TSC",
     kR0 | kR1},
    {"ReversedStatusAllOff", FirmwareFault::kReversedStatus, 0, {"#TST"}, "@TX0", "@TX0", 0},
    {"ReversedStatusLeavesFrames",
     FirmwareFault::kReversedStatus,
     0,
     {"#R01#TX1"},
     "@R01@TX1",
     "@R01@TX1",
     kAllRelaysOn},
    {"SilentRelaySwitches",
     FirmwareFault::kSilentRelay,
     0,
     {"#R31#TST#R30"},
     "@R31@TSA@R30",
     "@TSA",
     0},
    {"SilentRelayOthersAnswer",
     FirmwareFault::kSilentRelay,
     0,
     {"#R21#TX1"},
     "@R21@TX1",
     "@R21@TX1",
     kAllRelaysOn},
    {"LineEndingAfterEach",
     FirmwareFault::kLineEnding,
     0,
     {"#R01#TST"},
     "@R01@TSH",
     "@R01\r\n@TSH\r\n",
     kR0},
    {"LineEndingNotAfterSilence", FirmwareFault::kLineEnding, 0, {"#R41AT\r\n"}, "", "", 0},
    {"EchoEveryByte", FirmwareFault::kEcho, 0, {"xx#R", "01"}, "@R01", "xx#R01@R01", kR0},
    {"LosesTheSecond",
     FirmwareFault::kLosesSecond,
     0,
     {"#R01#R11#R21"},
     "@R01@R11@R21",
     "@R01@R21",
     kR0 | kR2},
    {"LosesOnlyWithinOnePiece",
     FirmwareFault::kLosesSecond,
     0,
     {"#R01", "#R11"},
     "@R01@R11",
     "@R01@R11",
     kR0 | kR1},
    {"UnknownDoesNotCountAsFirst",
     FirmwareFault::kLosesSecond,
     0,
     {"#R41#R11"},
     "@R11",
     "@R11",
     kR1},
    {"DropsSplit", FirmwareFault::kDropsSplit, 0, {"#R", "01"}, "@R01", "", 0},
    {"DropsSplitKeepsWholeOnes",
     FirmwareFault::kDropsSplit,
     0,
     {"xx#R01#R1", "1#R21"},
     "@R01@R11@R21",
     "@R01@R21",
     kR0 | kR2},
    {"AnswersUnknown", FirmwareFault::kAnswersUnknown, kR3, {"#R41#ABC"}, "", "@TSA@TSA", kR3},
    {"AnswersUnknownNotAStrayHash",
     FirmwareFault::kAnswersUnknown,
     0,
     {"#", "#TST"},
     "@TX0",
     "@TX0",
     0},
};

class FirmwareFaultFeed : public testing::TestWithParam<FaultCase> {};

TEST_P(FirmwareFaultFeed, DiffersFromTheGoodFirmwareOnlyAsDocumented) {
  const FaultCase& row = GetParam();
  BoardLogic good(row.initial);
  // The all-off answer is spelled out only to reach the fault argument; it matches the default
  // that `good` uses, so the two boards differ in the fault alone.
  BoardLogic faulty(row.initial, AllOffStatus::kAllOffFrame, {row.fault});
  std::string good_replies;
  std::string faulty_replies;
  for (const std::string& feed : row.feeds) {
    good_replies += good.Feed(feed);
    faulty_replies += faulty.Feed(feed);
  }
  EXPECT_EQ(good_replies, row.good);
  EXPECT_EQ(faulty_replies, row.faulty);
  EXPECT_EQ(faulty.Mask(), row.final_mask);
}

INSTANTIATE_TEST_SUITE_P(Faults, FirmwareFaultFeed, testing::ValuesIn(kFaultCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FirmwareFaults, EachHasANameThatFindsItAgain) {
  std::size_t count = 0;
  for (const FirmwareFaultInfo& info : FirmwareFaults()) {
    // Looking each name up again also catches two faults that share a name, since one of them
    // would come back as the other.
    EXPECT_EQ(FirmwareFaultNamed(info.name), info.fault) << info.name;
    EXPECT_FALSE(info.description.empty()) << info.name;
    ++count;
  }
  EXPECT_EQ(count, kFirmwareFaultCount);
  EXPECT_EQ(FirmwareFaultNamed("no-such-fault"), std::nullopt);
}

TEST(BoardLogic, ResetTurnsEveryRelayOffAndForgetsAHalfCommand) {
  BoardLogic logic(kAllRelaysOn);
  EXPECT_EQ(logic.Feed("#R2"), "");
  logic.Reset();
  EXPECT_EQ(logic.Mask(), 0);
  // Had Reset kept the "#R2", this '1' would complete "#R21" and the reply would be "@R21@TSB".
  // Instead it is a stray byte, and the status shows all relays off.
  EXPECT_EQ(logic.Feed("1#TST"), "@TX0");
}

}  // namespace
}  // namespace relay::sim
