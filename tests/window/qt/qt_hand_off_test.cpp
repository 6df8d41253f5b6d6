#include "window/qt/qt_hand_off.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "serial/port_connection.h"
#include "sim/simulated_board.h"
#include "tests/support/event_pump.h"

using namespace relay::window;

namespace {

using relay::testing::PumpEventsUntil;

// The bound only stops a hang: on a busy machine, or built for the
// sanitizers, twenty thousand hand-offs can take many seconds.
constexpr auto kHangLimit = std::chrono::minutes(1);

TEST(QtHandOff, RunsEveryStepOnTheWindowThreadInOrderWhileTheReaderWaits) {
  QtHandOff hand_off;
  constexpr int kSteps = 20000;
  const std::thread::id window = std::this_thread::get_id();
  std::vector<int> ran;
  ran.reserve(kSteps);
  std::atomic<int> returned{0};
  std::atomic<bool> all_on_window{true}, one_at_a_time{true};

  std::thread reader([&] {
    for (int i = 0; i < kSteps; ++i) {
      hand_off.Synchronize([&, i] {
        if (std::this_thread::get_id() != window) all_on_window = false;
        // The reader is still inside this Synchronize, and out of the last.
        if (returned.load() != i) one_at_a_time = false;
        ran.push_back(i);
      });
      returned.fetch_add(1);
    }
  });
  EXPECT_TRUE(PumpEventsUntil([&] { return returned.load() == kSteps; }, kHangLimit));
  reader.join();

  ASSERT_EQ(ran.size(), static_cast<std::size_t>(kSteps));
  for (int i = 0; i < kSteps; ++i) ASSERT_EQ(ran[i], i);
  EXPECT_TRUE(all_on_window);
  EXPECT_TRUE(one_at_a_time);
}

TEST(QtHandOff, AStepsExceptionReachesTheReader) {
  QtHandOff hand_off;
  std::atomic<bool> caught{false}, finished{false};
  std::thread reader([&] {
    try {
      hand_off.Synchronize([] { throw std::runtime_error("display failed"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    hand_off.Synchronize([] {});  // and the next step still runs
    finished = true;
  });
  EXPECT_TRUE(PumpEventsUntil([&] { return finished.load(); }, kHangLimit));
  reader.join();
  EXPECT_TRUE(caught);
}

TEST(QtHandOff, PendingStepsRunWithoutTheEventLoop) {
  QtHandOff hand_off;
  std::atomic<bool> finished{false};
  int value = 0;
  std::thread reader([&] {
    hand_off.Synchronize([&] { value = 7; });
    finished = true;
  });
  // Only the waiting step runs here, as a closing connection needs.
  QElapsedTimer timer;
  timer.start();
  while (!finished && timer.elapsed() < 5000) hand_off.RunPendingSteps();
  reader.join();
  EXPECT_EQ(value, 7);
}

// The reader and the hand-off together, as the panel runs them: a burst read
// without waiting, turns handed over through memory, sleepers woken.
TEST(QtHandOff, AFloodFromAReaderArrivesWholeInOrderAndClosingStopsIt) {
  relay::sim::SimulatedBoard board;
  relay::serial::PortSelection selection{board.SlavePath(), "115200"};
  QtHandOff hand_off;
  const std::thread::id window = std::this_thread::get_id();
  std::string shown;
  std::atomic<bool> all_on_window{true};
  relay::serial::PortConnection connection(selection, hand_off, [&](std::uint8_t byte) {
    if (std::this_thread::get_id() != window) all_on_window = false;
    shown.push_back(static_cast<char>(byte));
  });
  ASSERT_TRUE(connection.Connect());

  const relay::sim::Flood flood = board.StartFlood(64 * 1024);
  EXPECT_TRUE(PumpEventsUntil([&] { return shown.size() >= flood.bytes.size(); }, kHangLimit));
  EXPECT_TRUE(shown == flood.bytes);
  EXPECT_TRUE(all_on_window);

  // Closed in the middle of a flood: the close returns, and nothing more is shown.
  board.StartFlood(1024 * 1024);
  const std::size_t before = shown.size();
  EXPECT_TRUE(PumpEventsUntil([&] { return shown.size() > before + 1000; }, kHangLimit));
  connection.Disconnect();
  const std::size_t at_close = shown.size();
  relay::testing::PumpEventsFor(std::chrono::milliseconds(100));
  EXPECT_EQ(shown.size(), at_close);
}

}  // namespace
