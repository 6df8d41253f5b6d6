// The rules every platform's server serves its callers by, on links that only
// record, with a window the test plays and a clock the test sets.
#include "share/caller_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/share/request_bound_cases.h"

namespace {

using namespace std::chrono_literals;
using relay::share::CallerLink;
using relay::share::CallerQueue;
using relay::share::IssueResult;
using relay::share::kLongestQueueWait;
using relay::share::kMostCallers;
using relay::share::kSilentCaller;
using relay::share::PanelHooks;
using relay::share::WindowSide;
using Clock = CallerQueue::Clock;

// What one caller was told, and whether the queue let it go.
struct Heard {
  // Answers are run together with their line ends, so one comparison checks both what was said and
  // in what order.
  std::string lines;
  bool closed = false;
  bool reads = true;  // false: it has stopped reading, and nothing more fits
};

// The queue owns each link and may destroy it while the test still wants to know what was heard.
// The record is therefore shared with the test, and destroying the link is what marks it closed.
class RecordingLink : public CallerLink {
 public:
  explicit RecordingLink(std::shared_ptr<Heard> heard) : heard_(std::move(heard)) {}
  ~RecordingLink() override { heard_->closed = true; }
  bool Send(std::string_view line) override {
    // A refused line is not recorded, so the record holds just what got through.
    if (!heard_->reads) return false;
    heard_->lines += line;
    return true;
  }

 private:
  std::shared_ptr<Heard> heard_;
};

class Queue : public ::testing::Test {
 protected:
  // The window's side is played by two hooks. Posted steps wait in posted_ until After runs them,
  // and issuing a command appends it to issued_ and answers with whatever result_ holds at that
  // moment.
  Queue()
      : window_(std::make_shared<WindowSide>(
            PanelHooks{[this](std::function<void()> step) { posted_.push_back(std::move(step)); },
                       [this](std::string_view command) {
                         issued_ += command;
                         return result_;
                       }})),
        queue_(window_) {
    // Nothing needs waking here, because After steps the queue itself.
    window_->SetWake([] {});
  }

  // A caller connected now; what it hears and the link it came by.
  std::pair<std::shared_ptr<Heard>, const CallerLink*> Connect() {
    auto heard = std::make_shared<Heard>();
    auto link = std::make_unique<RecordingLink>(heard);
    // Taken before the move leaves link empty; the tests name the caller to the queue by this
    // address.
    const CallerLink* at = link.get();
    queue_.Add(std::move(link), now_);
    return {heard, at};
  }
  std::shared_ptr<Heard> Ask(const std::string& line) {
    auto [heard, link] = Connect();
    queue_.Received(*link, line, now_);
    return heard;
  }
  // Time passes; the window runs what was posted; the queue takes the news.
  void After(std::chrono::milliseconds passed) {
    // The first Step may post work for the window, the loop runs it along with anything it posts
    // in turn, and the second Step passes on the outcome. Work posted by that second Step stays
    // until the next After, so some tests call After(0ms) again without moving the clock.
    now_ += passed;
    queue_.Step(now_);
    while (!posted_.empty()) {
      auto step = std::move(posted_.front());
      posted_.pop_front();
      step();
    }
    queue_.Step(now_);
  }
  // The bytes go to the window's side, and the tests look for them at the caller after the next
  // After.
  void BoardSends(std::string_view bytes) {
    for (const char byte : bytes) window_->Received(static_cast<std::uint8_t>(byte));
  }

  Clock::time_point now_ = Clock::time_point{} + 1h;
  std::deque<std::function<void()>> posted_;
  // Commands are joined without a separator, so "#TST#R01" means two were issued, in that order.
  std::string issued_;
  IssueResult result_ = IssueResult::kSent;
  // Declared before queue_, which is constructed from it, and after the members its hooks use.
  std::shared_ptr<WindowSide> window_;
  CallerQueue queue_;
};

// The wait of 1000 ms counts from the issue: at 999 ms the caller is still connected, and 1 ms
// later it hears the end. Bytes are told in hexadecimal, so "@R21" becomes 40 52 32 31.
TEST_F(Queue, ARequestIsIssuedAndTheBoardsBytesGoBackUntilItsReplyWaitIsOver) {
  const auto heard = Ask("RUN #R21 1000\n");
  After(0ms);
  EXPECT_EQ(issued_, "#R21");
  EXPECT_EQ(heard->lines, "SENT\n");
  BoardSends("@R21");
  After(999ms);
  EXPECT_EQ(heard->lines, "SENT\nBYTES 40523231\n");
  EXPECT_FALSE(heard->closed);
  After(1ms);
  EXPECT_EQ(heard->lines, "SENT\nBYTES 40523231\nEND timeout\n");
  EXPECT_TRUE(heard->closed);
}

// The request's bound on both sides.
TEST_F(Queue, RequestsOfAtMostTheLongestRequestAreTakenAndLongerOnesRefused) {
  for (const relay::testing::RequestBoundCase& row : relay::testing::RequestBoundCases()) {
    auto [heard, link] = Connect();
    for (const std::string& part : row.parts) {
      if (heard->closed) break;
      queue_.Received(*link, part, now_);
      After(0ms);
    }
    After(100ms);
    EXPECT_EQ(heard->lines, relay::testing::HeardFor(row)) << row.what;
    EXPECT_TRUE(heard->closed) << row.what;
    queue_.Ended(*link);
    After(0ms);
  }
}

// What a request line must be.
TEST_F(Queue, RequestsAreFixedCommands) {
  struct Case {
    const char* what;
    std::vector<std::string> parts;
    std::string heard;
  };
  // The first row hears only SENT because its 500 ms reply wait has not passed. The 1 MiB row is
  // refused without any line end having come. In the last row the first line alone would be a good
  // request, yet what follows it gets the whole refused with nothing sent.
  const Case cases[] = {
      {"a request in three parts", {"RUN #R", "21 5", "00\n"}, "SENT\n"},
      {"a request of 1 MiB", {std::string(1 << 20, 'R')}, "END refused\n"},
      {"raw bytes instead of a command", {"RUN AT\r 100\n"}, "END refused\n"},
      {"a command past the command set", {"RUN #R41 100\n"}, "END refused\n"},
      {"a reply wait past the longest", {"RUN #TST 60001\n"}, "END refused\n"},
      {"anything after the request", {"RUN #TST 100\nRUN #TST 100\n"}, "END refused\n"},
  };
  for (const Case& row : cases) {
    auto [heard, link] = Connect();
    for (const std::string& part : row.parts) {
      if (heard->closed) break;
      queue_.Received(*link, part, now_);
    }
    After(0ms);
    EXPECT_EQ(heard->lines, row.heard) << row.what;
    queue_.Ended(*link);
    After(0ms);
  }
}

TEST_F(Queue, ACallerSilentForItsWholeTimeIsDroppedUnanswered) {
  auto [heard, link] = Connect();
  queue_.Received(*link, "RUN #R2", now_);
  After(kSilentCaller - 1ms);
  EXPECT_FALSE(heard->closed);
  // The deadline tells the server how long it may sleep; with no caller left there is none.
  EXPECT_EQ(queue_.NextDeadline(), now_ + 1ms);
  After(1ms);
  EXPECT_TRUE(heard->closed);
  EXPECT_EQ(heard->lines, "");
  EXPECT_EQ(queue_.NextDeadline(), std::nullopt);
}

TEST_F(Queue, OnePastTheMostCallersIsBusyAndOneMoreIsTakenOnceOneHasGone) {
  std::vector<std::pair<std::shared_ptr<Heard>, const CallerLink*>> callers;
  for (std::size_t i = 0; i < kMostCallers; ++i) callers.push_back(Connect());
  auto [busy, busy_link] = Connect();
  // The refusal comes from Add itself, before any Step.
  EXPECT_EQ(busy->lines, "END busy\n");
  EXPECT_TRUE(busy->closed);
  for (const auto& [heard, link] : callers) EXPECT_FALSE(heard->closed);
  queue_.Ended(*callers.front().second);
  After(0ms);
  auto [taken, taken_link] = Connect();
  EXPECT_FALSE(taken->closed);
  EXPECT_EQ(queue_.Links().size(), kMostCallers);
}

// Two before it hold the board for 40 s each: the third waits its turn no
// longer than the longest queue wait.
TEST_F(Queue, ARequestWaitsItsTurnAtMostTheLongestQueueWait) {
  const auto first = Ask("RUN #TST 40000\n");
  const auto second = Ask("RUN #R01 40000\n");
  const auto third = Ask("RUN #R11 100\n");
  After(0ms);
  // The first request's wait ends here and the second is issued in the same After, holding the
  // board until 80 s. The third has been waiting since 0 s, so its limit falls while the second is
  // still served.
  After(40s);
  EXPECT_EQ(first->lines, "SENT\nEND timeout\n");
  EXPECT_EQ(second->lines, "SENT\n");
  After(kLongestQueueWait - 40s - 1ms);
  EXPECT_EQ(third->lines, "");
  EXPECT_FALSE(third->closed);
  After(1ms);
  EXPECT_EQ(third->lines, "END busy\n");
  EXPECT_TRUE(third->closed);
  // The third request was given up in the queue and never reached the board.
  EXPECT_EQ(issued_, "#TST#R01");
}

// The late caller connects first, but its line is completed after the other's, and the completed
// line sets the order.
TEST_F(Queue, RequestsAreIssuedOneAtATimeInTheOrderTheyCameWhole) {
  auto [late, late_link] = Connect();
  queue_.Received(*late_link, "RUN #R3", now_);
  const auto early = Ask("RUN #R01 100\n");
  queue_.Received(*late_link, "1 100\n", now_);
  After(0ms);
  EXPECT_EQ(issued_, "#R01");
  BoardSends("@R01");
  After(0ms);
  EXPECT_EQ(late->lines, "");
  // The early caller connected last, so its link is at the back. Its going frees the board before
  // its 100 ms are over, which is why it hears no END.
  queue_.Ended(*queue_.Links().back());  // the first caller has heard enough
  After(0ms);
  EXPECT_EQ(issued_, "#R01#R31");
  EXPECT_EQ(early->lines, "SENT\nBYTES 40523031\n");
  EXPECT_EQ(late->lines, "SENT\n");
}

TEST_F(Queue, ACallerThatStopsReadingIsDroppedAndTheNextIsServed) {
  const auto stuck = Ask("RUN #TST 5000\n");
  const auto next = Ask("RUN #R21 100\n");
  After(0ms);
  // The clock stands still from here, so the 5000 ms wait cannot be what frees the board: the
  // failed Send does it.
  stuck->reads = false;
  BoardSends("@TS");
  After(0ms);
  EXPECT_TRUE(stuck->closed);
  After(0ms);
  EXPECT_EQ(issued_, "#TST#R21");
  EXPECT_EQ(next->lines, "SENT\n");
}

TEST_F(Queue, TheWindowsOwnEndsAreTold) {
  const std::pair<IssueResult, std::string> cases[] = {
      {IssueResult::kUnplugged, "END unplugged\n"},
      {IssueResult::kClosed, "END closed\n"},
  };
  for (const auto& [result, heard] : cases) {
    // The hook returns this instead of kSent, so the caller hears the end with no SENT before it.
    result_ = result;
    const auto caller = Ask("RUN #R21 100\n");
    After(0ms);
    EXPECT_EQ(caller->lines, heard);
    EXPECT_TRUE(caller->closed);
  }
}

// The three callers stand at different stages: one being served, one queued with a whole request,
// one that has asked nothing yet. No After follows CloseAll, so each must be told within the call,
// without the window running another step.
TEST_F(Queue, AtTheCloseEveryCallerHearsSoAtOnce) {
  const auto served = Ask("RUN #TST 5000\n");
  const auto waiting = Ask("RUN #R21 100\n");
  auto [reading, link] = Connect();
  After(0ms);
  queue_.CloseAll();
  EXPECT_EQ(served->lines, "SENT\nEND closed\n");
  EXPECT_EQ(waiting->lines, "END closed\n");
  EXPECT_EQ(reading->lines, "END closed\n");
  EXPECT_TRUE(served->closed && waiting->closed && reading->closed);
}

}  // namespace
