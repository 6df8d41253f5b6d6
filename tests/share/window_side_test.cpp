/*
 * Drives a WindowSide by hand on one thread. Ask posts a step, RunPosted runs it in the place of
 * the window's thread, and Receive hands over board bytes one at a time; Take then gives the
 * request's id, the issue result and the bytes gathered. The tests check that bytes count only
 * once the command is issued, and that EndRequest, Stop or an unplugged result cuts them off.
 */
#include "share/window_side.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

namespace {

using relay::share::IssueResult;
using relay::share::PanelHooks;
using relay::share::WindowSide;

// The window's thread played by the test: posted steps wait until it runs them.
struct Window {
  std::deque<std::function<void()>> posted;
  std::string issued;
  IssueResult result = IssueResult::kSent;
  int wakes = 0;

  std::shared_ptr<WindowSide> Side() {
    // The hooks and the wake-up hold a bare pointer to this Window, so it must outlive the side;
    // each test declares it first, so it is destroyed last.
    auto side = std::make_shared<WindowSide>(
        PanelHooks{[this](std::function<void()> step) { posted.push_back(std::move(step)); },
                   [this](std::string_view command) {
                     issued += command;
                     return result;
                   }});
    side->SetWake([this] { ++wakes; });
    return side;
  }
  void RunPosted() {
    while (!posted.empty()) {
      // The step leaves the queue before it runs, so a step may post another one, which this loop
      // then runs too.
      auto step = std::move(posted.front());
      posted.pop_front();
      step();
    }
  }
};

void Receive(WindowSide& side, std::string_view bytes) {
  for (const char byte : bytes) side.Received(static_cast<std::uint8_t>(byte));
}

TEST(WindowSide, OnlyBytesAfterTheWriteGoBackAndOnlyToTheRequestAskedFor) {
  Window window;
  auto side = window.Side();
  Receive(*side, "@TX0");  // before anything was asked
  side->Ask(1, "#R21");
  Receive(*side, "@R20");  // the step has not run: not this request's reply
  EXPECT_EQ(window.issued, "");
  window.RunPosted();
  EXPECT_EQ(window.issued, "#R21");
  Receive(*side, "@R21");
  WindowSide::News news = side->Take();
  EXPECT_EQ(news.id, 1u);
  EXPECT_EQ(news.issued, IssueResult::kSent);
  EXPECT_EQ(news.bytes, "@R21");
  EXPECT_EQ(window.wakes, 1);  // one wake-up for the issue and the bytes taken together
  side->EndRequest();
  Receive(*side, "@R31");
  EXPECT_EQ(side->Take().bytes, "");
}

TEST(WindowSide, ARequestGivenUpBeforeItsTurnIsNeverWritten) {
  Window window;
  auto side = window.Side();
  side->Ask(1, "#R21");
  side->EndRequest();  // its caller went away
  side->Ask(2, "#R30");
  window.RunPosted();
  // The hook appends each command, so a late write of the first request would show as "#R21#R30".
  EXPECT_EQ(window.issued, "#R30");
  EXPECT_EQ(side->Take().id, 2u);
}

TEST(WindowSide, AfterStopNothingIsWrittenNorPassedOn) {
  Window window;
  auto side = window.Side();
  side->Ask(1, "#R21");
  side->Stop();  // the port closes while the step waits
  window.RunPosted();
  Receive(*side, "@R21");
  EXPECT_EQ(window.issued, "");
  // There is no result at all, not a failed one, because the issue hook was never called.
  EXPECT_FALSE(side->Take().issued);
  side->Ask(2, "#TST");
  // RunPosted has emptied the queue, so an entry here could only come from the second Ask.
  EXPECT_TRUE(window.posted.empty());
}

TEST(WindowSide, AnUnpluggedBoardPassesNothingOn) {
  Window window;
  // The hook still runs but reports that nothing was sent, so the "@TX0" that follows cannot be a
  // reply to this request.
  window.result = IssueResult::kUnplugged;
  auto side = window.Side();
  side->Ask(1, "#TST");
  window.RunPosted();
  Receive(*side, "@TX0");
  const WindowSide::News news = side->Take();
  EXPECT_EQ(news.issued, IssueResult::kUnplugged);
  EXPECT_EQ(news.bytes, "");
}

}  // namespace
