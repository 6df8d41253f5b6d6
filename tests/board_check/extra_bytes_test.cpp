/*
 * Checks how bytes a board sends outside its reply frames are found and sorted into echo, line
 * ending and anything else. Turn builds the record of one exchange by running the received bytes
 * through the real ReplyTracker. ExtraRuns is then tried on single records, and FindExtraBytes on
 * a log of them.
 */
#include "board_check/extra_bytes.h"

#include <gtest/gtest.h>

#include "protocol/reply_tracker.h"

namespace relay::board_check {
namespace {

// A turn as the session records it: what was written, what came back, and
// the frames the window's recogniser found in it.
ExchangeRecord Turn(std::vector<std::string> writes, const std::string& received) {
  ExchangeRecord record;
  record.writes = std::move(writes);
  record.received = received;
  ReplyTracker tracker;
  // Fed one byte at a time so that each frame is stored with the offset just past its last byte:
  // in "#R01@R01" the frame is completed by the eighth byte, giving 8.
  for (std::size_t i = 0; i < received.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(received[i]);
    for (Frame& frame : tracker.Feed(std::span(&byte, 1)))
      record.frames.push_back({std::move(frame), i + 1, {}});
  }
  return record;
}

TEST(ExtraBytes, AreTheBytesBetweenFrames) {
  EXPECT_EQ(ExtraRuns(Turn({"#R01"}, "@R01")), std::vector<std::string>{});
  EXPECT_EQ(ExtraRuns(Turn({"#R01"}, "#R01@R01\r\n")), (std::vector<std::string>{"#R01", "\r\n"}));
  EXPECT_EQ(ExtraRuns(Turn({"#R01#R11"}, "@R01> @R11")), (std::vector<std::string>{"> "}));
}

TEST(ExtraBytes, SortsThemByWhatTheyLookLike) {
  // An echo is matched against what was written, even over several writes: "#R" and "01" echo as
  // "#R01". The line ending inside an echoed "AT\r\n" belongs to the echo and is not reported by
  // itself. With a prompt, `other` keeps the whole run, "\r\n> ", and the line ending is reported
  // too.
  const struct {
    const char* name;
    ExchangeRecord turn;
    bool echo;
    bool line_ending;
    std::string other;
  } kCases[] = {
      {"frames alone", Turn({"#R01"}, "@R01"), false, false, ""},
      {"echo", Turn({"#R01"}, "#R01@R01"), true, false, ""},
      {"line ending", Turn({"#R01"}, "@R01\r\n"), false, true, ""},
      {"bare line feed", Turn({"#R01"}, "@R01\n"), false, true, ""},
      {"echo and line ending", Turn({"#R01"}, "#R01\r\n@R01\r\n"), true, true, ""},
      {"prompt", Turn({"#R01"}, "@R01\r\n> "), false, true, "\r\n> "},
      {"echo of a test line", Turn({"AT\r\n", "#R00"}, "AT\r\n#R00@R00"), true, false, ""},
      {"line ending after noise", Turn({"AT\r\n", "#R00"}, "@R00\r\n"), false, true, ""},
      {"echo of split parts", Turn({"#R", "01"}, "#R01@R01"), true, false, ""},
  };
  for (const auto& c : kCases) {
    // The log needs a name of its own because `found.example` points into it.
    std::deque<ExchangeRecord> log{c.turn};
    const ExtraBytes found = FindExtraBytes(log);
    EXPECT_EQ(found.echo, c.echo) << c.name;
    EXPECT_EQ(found.line_ending, c.line_ending) << c.name;
    EXPECT_EQ(found.other, c.other) << c.name;
    EXPECT_EQ(found.example != nullptr, c.echo || c.line_ending || !c.other.empty()) << c.name;
  }
}

TEST(ExtraBytes, ShowTheFirstTurnThatHadThem) {
  std::deque<ExchangeRecord> log{Turn({"#TST"}, "@TX0"), Turn({"#R01"}, "@R01\r\n"),
                                 Turn({"#R11"}, "#R11@R11")};
  const ExtraBytes found = FindExtraBytes(log);
  // Compares addresses: the example is the log's own element, not a copy. The flags gather over
  // the whole log, the line ending from the second turn and the echo from the third, while the
  // example stays at the first turn with extra bytes.
  EXPECT_EQ(found.example, &log[1]);
  EXPECT_TRUE(found.echo);
  EXPECT_TRUE(found.line_ending);
}

}  // namespace
}  // namespace relay::board_check
