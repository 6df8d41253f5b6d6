/*
 * Runs Confirm and Watch against a scripted board instead of a serial port. ScriptedLink hands out
 * prepared pieces of input, one for each read, and records what is sent, so a test decides where a
 * frame is split and can check the exact command bytes. Confirm sends one command and judges the
 * replies until it is answered, stopped or out of time; Watch sends nothing and passes each frame
 * to a callback until a limit, a stop or a failed output ends it. Tables cover the reply rules and
 * the framing, and single tests cover the ways to end.
 */
#include "relayctl/exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace relay::relayctl {
namespace {

using namespace std::chrono_literals;
using relay::RelayState;

constexpr auto kOn = RelayState::kOn;
constexpr auto kOff = RelayState::kOff;
// An empty optional: the board has said nothing about this relay, which is different from off.
constexpr std::optional<RelayState> kUnknown;

// A board whose replies come in the pieces a test gives, one piece a read,
// however a frame falls across them; then a quiet line.
class ScriptedLink : public BoardLink {
 public:
  // With takes_commands false, Send reports failure, as for a port that refuses the write.
  explicit ScriptedLink(std::vector<std::string> pieces, bool takes_commands = true)
      : pieces_(std::move(pieces)), takes_commands_(takes_commands) {}

  bool Send(std::string_view bytes) override {
    // Appended rather than replaced, so a command sent twice would show up in Sent() and fail the
    // comparison.
    sent_ += bytes;
    return takes_commands_;
  }

  std::size_t Receive(std::span<std::uint8_t> into) override {
    // Counts reads that find nothing as well, so a count of 0 proves that the link was not read at
    // all.
    ++reads_;
    if (next_ == pieces_.size()) {
      // Also keeps a caller that loops until its deadline from spinning at full speed.
      std::this_thread::sleep_for(1ms);  // as a quiet port waits
      return 0;
    }
    const std::string& piece = pieces_[next_++];
    // A piece is handed over whole, so it has to fit the caller's buffer; the scripts keep their
    // pieces to a few bytes.
    EXPECT_LE(piece.size(), into.size());
    std::memcpy(into.data(), piece.data(), piece.size());
    return piece.size();
  }

  // True as soon as the last piece is handed out, before the caller has dealt with it. Tests use
  // it as a stop condition, which works because the frames of a piece are still reported before
  // the stop takes effect.
  bool AllRead() const { return next_ == pieces_.size(); }
  const std::string& Sent() const { return sent_; }
  int Reads() const { return reads_; }

 private:
  std::vector<std::string> pieces_;
  bool takes_commands_;
  std::size_t next_ = 0;
  std::string sent_;
  int reads_ = 0;
};

Request Asking(Command command, int relay = 0) {
  Request request;
  request.command = command;
  request.relay = relay;
  return request;
}

bool NeverStop() { return false; }

// One exchange: the request, the pieces the board answers with, the bytes that must have been
// sent, and the verdict with the relay states it rests on. Empty relays mean that nothing was
// learned about any relay.
struct ConfirmCase {
  const char* what;
  Request request;
  std::vector<std::string> replies;
  std::string sent;
  Outcome result;
  RelayReport relays;
};

// The last byte of an @TS frame is 0x40 plus a four-bit mask whose highest bit is relay 0. 'B' is
// 0x42, mask 0010, so only relay 2 is on; 'A' is 0x41, mask 0001, so only relay 3 is. '@' is mask
// 0, and 'P' (0x50) lies past the range. A reply counts only if it is of the kind the command asks
// for: on and off need an @R frame about their own relay, all on and all off an @TX frame, status
// and get an @TS or @TX frame.
const ConfirmCase kConfirmCases[] = {
    {"status", Asking(Command::kStatus), {"@TSI"}, "#TST", Outcome::kDone, {kOn, kOff, kOff, kOn}},
    {"status of a board with every relay off",
     Asking(Command::kStatus),
     {"@TX0"},
     "#TST",
     Outcome::kDone,
     {kOff, kOff, kOff, kOff}},
    {"status split across reads, behind noise",
     Asking(Command::kStatus),
     {"zz@T", "S", "O"},
     "#TST",
     Outcome::kDone,
     {kOn, kOn, kOn, kOn}},
    {"status: one relay's reply does not answer it",
     Asking(Command::kStatus),
     {"@R01"},
     "#TST",
     Outcome::kNoReply,
     {}},
    {"status: a late reply about a relay first, then the status",
     Asking(Command::kStatus),
     {"@R21", "@TSI"},
     "#TST",
     Outcome::kDone,
     {kOn, kOff, kOff, kOn}},
    {"status of mask 0 is every relay off",
     Asking(Command::kStatus),
     {"@TS@"},
     "#TST",
     Outcome::kDone,
     {kOff, kOff, kOff, kOff}},
    {"status of mask 0 split across reads; its '@' starts no frame",
     Asking(Command::kStatus),
     {"@T", "S@R01"},
     "#TST",
     Outcome::kDone,
     {kOff, kOff, kOff, kOff}},
    {"a status byte past the mask is no status",
     Asking(Command::kStatus),
     {"@TSP", "@TS\xC1"},
     "#TST",
     Outcome::kNoReply,
     {}},
    {"get reads one relay from a status",
     Asking(Command::kGet, 2),
     {"@TSB"},
     "#TST",
     Outcome::kDone,
     {kOff, kOff, kOn, kOff}},
    {"get of a board with every relay off, as the status rule gives it",
     Asking(Command::kGet, 3),
     {"@TS@"},
     "#TST",
     Outcome::kDone,
     {kOff, kOff, kOff, kOff}},
    {"get: a relay's reply does not answer it, even about another relay",
     Asking(Command::kGet, 3),
     {"@R11"},
     "#TST",
     Outcome::kNoReply,
     {}},
    {"on",
     Asking(Command::kOn, 2),
     {"@R21"},
     "#R21",
     Outcome::kDone,
     {kUnknown, kUnknown, kOn, kUnknown}},
    {"on, the board says off",
     Asking(Command::kOn, 2),
     {"@R20"},
     "#R21",
     Outcome::kContradicted,
     {kUnknown, kUnknown, kOff, kUnknown}},
    {"on: a reply about another relay does not answer it",
     Asking(Command::kOn, 2),
     {"@R11"},
     "#R21",
     Outcome::kNoReply,
     {}},
    {"on: an old status first says nothing of it, then the reply",
     Asking(Command::kOn, 2),
     {"@TSA", "@R21"},
     "#R21",
     Outcome::kDone,
     {kUnknown, kUnknown, kOn, kUnknown}},
    {"on: a late all-off status around the reply, passed over",
     Asking(Command::kOn, 2),
     {"@TX0", "@R21", "@TS@"},
     "#R21",
     Outcome::kDone,
     {kUnknown, kUnknown, kOn, kUnknown}},
    {"on: the late answer to an earlier off, then this one's",
     Asking(Command::kOn, 2),
     {"@R20", "@R21"},
     "#R21",
     Outcome::kDone,
     {kUnknown, kUnknown, kOn, kUnknown}},
    {"on, then off in the same read: the latest counts",
     Asking(Command::kOn, 2),
     {"@R21@R20"},
     "#R21",
     Outcome::kContradicted,
     {kUnknown, kUnknown, kOff, kUnknown}},
    {"off: a status does not answer it",
     Asking(Command::kOff, 0),
     {"@TSB"},
     "#R00",
     Outcome::kNoReply,
     {}},
    {"all on", Asking(Command::kAllOn), {"@TX1"}, "#TX1", Outcome::kDone, {kOn, kOn, kOn, kOn}},
    {"all on: single relays' replies do not answer it",
     Asking(Command::kAllOn),
     {"@R01@R11", "@R21@R31"},
     "#TX1",
     Outcome::kNoReply,
     {}},
    {"all on: a late status first, then the reply",
     Asking(Command::kAllOn),
     {"@TSA@R01", "@TX1"},
     "#TX1",
     Outcome::kDone,
     {kOn, kOn, kOn, kOn}},
    {"all on, the board says all off",
     Asking(Command::kAllOn),
     {"@TX0"},
     "#TX1",
     Outcome::kContradicted,
     {kOff, kOff, kOff, kOff}},
    {"all off: a status does not answer it, even one with a relay still on",
     Asking(Command::kAllOff),
     {"@TSA"},
     "#TX0",
     Outcome::kNoReply,
     {}},
    {"all off",
     Asking(Command::kAllOff),
     {"@TX0"},
     "#TX0",
     Outcome::kDone,
     {kOff, kOff, kOff, kOff}},
    {"silence", Asking(Command::kAllOff), {}, "#TX0", Outcome::kNoReply, {}},
};

// A reply that contradicts the command does not end the wait: "@R20" and then "@R21" in a later
// read is kDone for on. Within one read the last matching reply decides, so "@R21@R20" is
// kContradicted. Rows without an answer use up the whole 50 ms.
TEST(Confirm, SendsTheCommandAndGoesByTheLatestReplies) {
  for (const ConfirmCase& row : kConfirmCases) {
    ScriptedLink link(row.replies);
    const Confirmation outcome = Confirm(link, GoalOf(row.request), 50ms, NeverStop);
    EXPECT_EQ(link.Sent(), row.sent) << row.what;
    EXPECT_EQ(outcome.result, row.result) << row.what;
    EXPECT_EQ(outcome.relays, row.relays) << row.what;
  }
}

// The scripted "@R01" would confirm the command if it were read, so both the result and the read
// count show that Confirm gives up right after the failed send.
TEST(Confirm, ACommandThePortRefusesIsNotWaitedFor) {
  ScriptedLink link({"@R01"}, /*takes_commands=*/false);
  EXPECT_EQ(Confirm(link, GoalOf(Asking(Command::kOn, 0)), 10s, NeverStop).result,
            Outcome::kNotSent);
  EXPECT_EQ(link.Reads(), 0);
}

// The stop is checked before the send, so a user who interrupts early does not switch a relay.
TEST(Confirm, AStopBeforeTheSendSendsNothing) {
  ScriptedLink link({"@R01"});
  EXPECT_EQ(Confirm(link, GoalOf(Asking(Command::kOn, 0)), 10s, [] { return true; }).result,
            Outcome::kStopped);
  EXPECT_EQ(link.Sent(), "");
}

// "@R2" is an unfinished frame, so no reply can end the wait. Once it is handed out the stop
// condition turns true; without that check the test would sit here for an hour.
TEST(Confirm, AStopEndsTheWaitAtTheNextRead) {
  ScriptedLink link({"@R2"});
  const Confirmation outcome =
      Confirm(link, GoalOf(Asking(Command::kOn, 2)), 1h, [&] { return link.AllRead(); });
  EXPECT_EQ(outcome.result, Outcome::kStopped);
  EXPECT_EQ(link.Sent(), "#R21");
}

// Holds its own copies of a frame's text and relays, so they can be compared after Watch has
// returned.
struct SeenFrame {
  std::string text;
  RelayReport relays;
  friend bool operator==(const SeenFrame&, const SeenFrame&) = default;
};

// Watches without limits until the script has run out, and returns the frames in the order they
// were reported.
std::vector<SeenFrame> WatchAll(ScriptedLink& link) {
  std::vector<SeenFrame> seen;
  const Outcome end = Watch(
      link, {},
      [&](const Frame& frame, auto) {
        seen.push_back({frame.text, frame.relays});
        return true;
      },
      [&] { return link.AllRead(); });
  EXPECT_EQ(end, Outcome::kStopped);
  return seen;
}

struct WatchCase {
  std::vector<std::string> pieces;
  std::vector<SeenFrame> frames;
};

// The fifth row shows how '@' is read: in "@TS@R01" it is the mask byte of the status, so "R01" is
// left without a start and is dropped. Relay 4, a lower-case 'r' and a status byte past the mask
// give no frame either. In the last row the byte 0xC1 completes "@TS" from the read before, and is
// refused although its low bits look like a mask.
const WatchCase kWatchCases[] = {
    {{"@R", "21"}, {{"@R21", {kUnknown, kUnknown, kOn, kUnknown}}}},
    {{"@", "R", "3", "0"}, {{"@R30", {kUnknown, kUnknown, kUnknown, kOff}}}},
    {{"xx@T", "X1yy@TS", "I"}, {{"@TX1", {kOn, kOn, kOn, kOn}}, {"@TSI", {kOn, kOff, kOff, kOn}}}},
    {{"@R01@R11"},
     {{"@R01", {kOn, kUnknown, kUnknown, kUnknown}},
      {"@R11", {kUnknown, kOn, kUnknown, kUnknown}}}},
    {{"@TS@R01", "@R41@r01@TSP"}, {{"@TS@", {kOff, kOff, kOff, kOff}}}},
    {{"@R41@r01@TSP@TS", "\xC1"}, {}},
};

TEST(Watch, PrintsEveryFrameWhereverTheReadsSplitIt) {
  for (const WatchCase& row : kWatchCases) {
    ScriptedLink link(row.pieces);
    EXPECT_EQ(WatchAll(link), row.frames) << ::testing::PrintToString(row.pieces);
    EXPECT_EQ(link.Sent(), "") << "watch only listens";
  }
}

// The first read holds three frames, but the limit is 2: the third must not be reported even
// though it has already arrived.
TEST(Watch, StopsAtTheCountInTheMiddleOfARead) {
  ScriptedLink link({"@R01@R11@R21", "@R31"});
  int frames = 0;
  const Outcome end = Watch(
      link, {.count = 2},
      [&](const Frame&, auto) {
        ++frames;
        return true;
      },
      NeverStop);
  EXPECT_EQ(end, Outcome::kDone);
  EXPECT_EQ(frames, 2);
}

// Both links deliver one frame and then stay quiet for the rest of the 20 ms. Without a count that
// is a normal end; with a count of 2 it is one frame short and therefore a failure.
TEST(Watch, TimeRunningOutIsDoneUnlessACountWasNotReached) {
  const auto count_frames = [](const Frame&, auto) { return true; };
  ScriptedLink quiet({"@R01"});
  EXPECT_EQ(Watch(quiet, {.duration = 20ms}, count_frames, NeverStop), Outcome::kDone);
  ScriptedLink short_of_frames({"@R01"});
  EXPECT_EQ(Watch(short_of_frames, {.count = 2, .duration = 20ms}, count_frames, NeverStop),
            Outcome::kTooFewFrames);
}

// The callback returns false to say that it could not write. Watch must then stop at once, so the
// second frame of the same read is not offered.
TEST(Watch, OutputThatFailsEndsTheWatch) {
  ScriptedLink link({"@R01@R11"});
  int offered = 0;
  const Outcome end = Watch(
      link, {},
      [&](const Frame&, auto) {
        ++offered;
        return false;
      },
      NeverStop);
  EXPECT_EQ(end, Outcome::kOutputFailed);
  EXPECT_EQ(offered, 1);
}

// The frame is complete only with the second read. The stamp starts at the clock's epoch, so the
// first check also fails if the callback was never called.
TEST(Watch, EachFrameCarriesTheTimeItsReadEnded) {
  ScriptedLink link({"@R0", "1"});
  const auto before = std::chrono::system_clock::now();
  std::chrono::system_clock::time_point stamped;
  Watch(
      link, {.count = 1},
      [&](const Frame&, std::chrono::system_clock::time_point arrived) {
        stamped = arrived;
        return true;
      },
      NeverStop);
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, std::chrono::system_clock::now());
}

}  // namespace
}  // namespace relay::relayctl
