// What a window does once it has drawn its first frame: after that frame,
// once, and not before the window is shown.
#include "window/qt/after_first_frame.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QWidget>
#include <chrono>

#include "tests/support/event_pump.h"

namespace {

using relay::testing::PumpEventsFor;
using relay::testing::PumpEventsUntil;
using relay::window::AfterFirstFrame;
using namespace std::chrono_literals;

class CountedPaints : public QWidget {
 public:
  CountedPaints() { resize(120, 80); }
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(AfterFirstFrame, RunsOnceAfterTheFirstPaint) {
  CountedPaints window;
  int runs = 0;
  int paints_when_run = -1;
  AfterFirstFrame(window, [&] {
    ++runs;
    paints_when_run = window.paints;
  });
  PumpEventsFor(20ms);
  EXPECT_EQ(runs, 0) << "before the window is shown";
  window.show();
  ASSERT_TRUE(PumpEventsUntil([&] { return runs > 0; }));
  EXPECT_GE(paints_when_run, 1);
  window.update();
  ASSERT_TRUE(PumpEventsUntil([&] { return window.paints > paints_when_run; }));
  window.hide();
  window.show();
  PumpEventsFor(20ms);
  EXPECT_EQ(runs, 1);
}

}  // namespace
