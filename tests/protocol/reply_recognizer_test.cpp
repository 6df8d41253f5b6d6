/*
 * Feeds reply bytes to the recogniser one at a time and checks the panel, the console and the
 * window of the last four values. A byte is echoed first and then enters the end of the window,
 * pushing out the oldest value. When the window holds a known frame, the panel changes. The window
 * lasts from one feed to the next, so a frame may come in pieces, and each test builds its own
 * recogniser to start with an empty one.
 */
#include "protocol/reply_recognizer.h"

#include <gtest/gtest.h>

#include <cctype>

#include "tests/support/fake_console_sink.h"
#include "tests/support/fake_relay_slot.h"

namespace relay {
namespace {

using testing::FakeConsoleSink;
using testing::FakeRelayPanel;

struct Case {
  const char* name;
  std::string before;  // panel before the stream, "1" = on, relay 0 first
  std::string stream;
  std::string after;
};

// The cast hands over the raw byte, 0 to 255, whether or not char is signed; the recogniser makes
// its own signed value from it.
void Feed(ReplyRecognizer& recognizer, std::string_view bytes) {
  for (char c : bytes) recognizer.Feed(static_cast<std::uint8_t>(c));
}

// Sets the starting state straight on the panel, so neither the window nor the console sees it.
// The string needs one character per relay, and any character but '1' means off.
void SetShown(FakeRelayPanel& p, const std::string& shown) {
  for (int r = 0; r < kRelayCount; ++r) {
    if (shown[r] == '1')
      p.panel.ShowOn(r);
    else
      p.panel.ShowOff(r);
  }
}

// A status byte less 0x40 is a mask whose bit of value 8 is relay 0 and whose bit of value 1 is
// relay 3: 'I' is 0x49, mask 9, binary 1001, so relays 0 and 3 are on. Masks outside 1 to 15 leave
// the panel alone. In "@TS@R01" the second '@' has become mask 0 in the window, so no "@R01" is
// found there. A byte 0xC0 counts as -64 and so never equals '@', which is 64.
const Case kCases[] = {
    {"relay 2 on", "0000", "@R21", "0010"},
    {"relay 2 on then off", "0000", "@R21@R20", "0000"},
    {"relay 0 off", "1111", "@R00", "0111"},
    {"relay 3 on", "0000", "@R31", "0001"},
    {"relay 4 does not exist", "0000", "@R41", "0000"},
    {"state byte 5 is no state", "1000", "@R05", "1000"},
    {"lower-case r is no frame", "0000", "@r01", "0000"},
    {"all on", "0000", "@TX1", "1111"},
    {"all off", "1111", "@TX0", "0000"},
    {"status A: relay 3 only", "1110", "@TSA", "0001"},
    {"status O: all four", "0000", "@TSO", "1111"},
    {"status I: relays 0 and 3", "0110", "@TSI", "1001"},
    {"status @ (mask 0) changes nothing", "1010", "@TS@", "1010"},
    {"status P (mask 16) changes nothing", "1010", "@TSP", "1010"},
    {"status byte 0xC1 changes nothing", "1010", "@TS\xC1", "1010"},
    {"mask 0 cannot start the next frame", "0000", "@TS@R01", "0000"},
    {"frame amid noise", "0000", "xx@TX1yy", "1111"},
    {"frames back to back", "0000", "@R01@R11", "1100"},
    {"repeated @ before a frame", "0000", "@@@R21", "0010"},
    {"status inside a longer stream", "0000", "@TX1@TSB@R30", "0010"},
    {"status B: relay 2 only", "1111", "@TSB", "0010"},
    {"high bytes are signed, never frame letters", "0000", "\xC0R01\xC0TX1", "0000"},
    {"zero bytes break a frame", "0000",
     "@R0\0"
     "1",
     "0000"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReplyFrames : public ::testing::TestWithParam<Case> {};

TEST_P(ReplyFrames, DriveThePanel) {
  const Case& c = GetParam();
  FakeRelayPanel p;
  FakeConsoleSink console;
  SetShown(p, c.before);
  ReplyRecognizer recognizer(p.panel, console);
  Feed(recognizer, c.stream);
  EXPECT_EQ(p.Shown(), c.after);
}

// GoogleTest accepts only letters, digits and underscores here, and the names must differ: "relay
// 2 on" becomes "relay_2_on". Rows that differ only in punctuation would clash. The cast matters
// because isalnum is undefined for negative values other than EOF.
std::string CaseName(const ::testing::TestParamInfo<Case>& row) {
  std::string n;
  for (char ch : std::string(row.param.name))
    n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Table, ReplyFrames, ::testing::ValuesIn(kCases), CaseName);

TEST(ReplyRecognizer, BytesWidenAsSignedValues) {
  FakeRelayPanel p;
  FakeConsoleSink console;
  ReplyRecognizer recognizer(p.panel, console);
  Feed(recognizer, "\x80\xFF\x7F");
  // Three bytes leave the oldest place at its initial 0; 0x80 becomes -128 and 0xFF becomes -1.
  EXPECT_EQ(recognizer.Window().w, (std::array<std::int32_t, 4>{0, -128, -1, 127}));
}

TEST(ReplyRecognizer, StatusReplacesItsByteByTheMask) {
  FakeRelayPanel p;
  FakeConsoleSink console;
  ReplyRecognizer recognizer(p.panel, console);
  Feed(recognizer, "@TSI");
  EXPECT_EQ(recognizer.Window().w, (std::array<std::int32_t, 4>{'@', 'T', 'S', 9}));
  Feed(recognizer, "@TS\xC1");
  // 0xC1 is -63 as a signed byte. The 0x40 is taken off even though the resulting mask changes no
  // relay.
  EXPECT_EQ(recognizer.Window().w[3], -63 - 0x40);
}

TEST(ReplyRecognizer, AFrameSplitAcrossFeedsStillCounts) {
  // The window outlives a close and reopen of the port: only the bytes matter.
  FakeRelayPanel p;
  FakeConsoleSink console;
  ReplyRecognizer recognizer(p.panel, console);
  Feed(recognizer, "@R0");
  EXPECT_EQ(p.Shown(), "0000");
  Feed(recognizer, "1");
  EXPECT_EQ(p.Shown(), "1000");
}

// Records the panel as it was when each byte reached the console.
struct PanelAtEcho : FakeConsoleSink {
  // Not owned, and read without a null check, so it must be set before the first byte is fed.
  const FakeRelayPanel* panel = nullptr;
  std::vector<std::string> shown_at_insert;
  void InsertAtCaret(std::string_view text) override {
    shown_at_insert.push_back(panel->Shown());
    FakeConsoleSink::InsertAtCaret(text);
  }
};

TEST(ReplyRecognizer, EchoesEachByteInGreenBeforeInterpretingIt) {
  FakeRelayPanel p;
  PanelAtEcho console;
  console.panel = &p;
  ReplyRecognizer recognizer(p.panel, console);
  Feed(recognizer, "@TX1");
  // The fourth byte completes the all-on frame, yet the panel still shows "0000" while that byte
  // is echoed.
  EXPECT_EQ(console.shown_at_insert, (std::vector<std::string>{"0000", "0000", "0000", "0000"}));
  EXPECT_EQ(p.Shown(), "1111");
  ASSERT_EQ(console.runs.size(), 1u);
  EXPECT_EQ(console.runs[0].colour, ConsoleReceived);
  EXPECT_EQ(console.runs[0].text, "@TX1");
}

TEST(ReplyRecognizer, ZeroByteEchoesNothingButStillEntersTheWindow) {
  FakeRelayPanel p;
  FakeConsoleSink console;
  ReplyRecognizer recognizer(p.panel, console);
  // The explicit length carries the zero byte through. In the window below, the first 0 is an
  // unfilled place and the second is that byte.
  Feed(recognizer, std::string_view("a\0b", 3));
  ASSERT_EQ(console.runs.size(), 1u);
  EXPECT_EQ(console.runs[0].text, "ab");
  EXPECT_EQ(recognizer.Window().w, (std::array<std::int32_t, 4>{0, 'a', 0, 'b'}));
}

// A console that draws unreadable bytes itself is told which byte each
// placeholder stands for; 0x81 and 0x8D share one.
TEST(ReplyRecognizer, HandsTheConsoleEachByteWithItsText) {
  struct ByteConsole : FakeConsoleSink {
    std::vector<std::pair<std::uint8_t, std::string>> received;
    void InsertReceivedByte(std::uint8_t byte, std::string_view text) override {
      received.emplace_back(byte, std::string(text));
    }
  };
  FakeRelayPanel p;
  ByteConsole console;
  ReplyRecognizer recognizer(p.panel, console);
  Feed(recognizer, "a\x01\x81\x8D");
  EXPECT_EQ(console.received,
            (std::vector<std::pair<std::uint8_t, std::string>>{
                {'a', "a"}, {0x01, "\u2401"}, {0x81, "\uFFFD"}, {0x8D, "\uFFFD"}}));
}

}  // namespace
}  // namespace relay
