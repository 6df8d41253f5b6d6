#include "serial/reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "sim/pseudo_terminal.h"
#include "tests/support/process_probe.h"
#include "tests/support/pseudo_terminal_io.h"
#include "tests/support/queued_hand_off.h"

namespace relay::serial {
namespace {

using namespace std::chrono_literals;
using relay::testing::QueuedHandOff;
using relay::testing::WriteToPort;

constexpr auto kPatience = 5s;  // bounds every wait; never reached when all is well

// A configured port with a reader on it. The test's thread plays the window:
// display steps run only when it runs them.
class ReaderOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    const PortHandle port = OpenExclusive(pty_.SlavePath());
    ASSERT_NE(port, kNoPort);
    ApplyReadTimeout(port);
    ApplyMode(port, "115200,N,8,1");
    handle_.store(port);
  }

  void TearDown() override {
    StopReader();
    ClosePort(handle_.exchange(kNoPort));
  }

  void StartReader(TRead::ShowReceived show) {
    reader_ = std::make_unique<TRead>(handle_, hand_off_, std::move(show));
  }
  void StartRecordingReader() {
    StartReader([this](std::uint8_t byte) {
      shown_ += static_cast<char>(byte);
      EXPECT_EQ(std::this_thread::get_id(), window_thread_);
    });
  }

  bool StopReader() {
    if (!reader_) return true;
    reader_->RequestStop();
    const bool stopped =
        hand_off_.RunStepsUntil([&] { return reader_->WaitFinished(0ms); }, kPatience);
    reader_.reset();
    return stopped;
  }

  bool ShowUntil(std::size_t count) {
    return hand_off_.RunStepsUntil([&] { return shown_.size() >= count; }, kPatience);
  }

  relay::sim::PseudoTerminal pty_;
  std::atomic<PortHandle> handle_{kNoPort};
  QueuedHandOff hand_off_;
  std::unique_ptr<TRead> reader_;
  std::string shown_;
  const std::thread::id window_thread_ = std::this_thread::get_id();
};

TEST_F(ReaderOnPty, BurstArrivesInOrderOneByteAStepZeroIncluded) {
  StartRecordingReader();
  std::string burst;
  for (int i = 0; i < 3 * 256; ++i) burst += static_cast<char>(i);
  WriteToPort(pty_, burst);
  ASSERT_TRUE(ShowUntil(burst.size()));
  EXPECT_EQ(shown_, burst);
  EXPECT_EQ(hand_off_.StepsRun(), static_cast<int>(burst.size()));
}

TEST_F(ReaderOnPty, ReaderWaitsForItsStepBeforeReadingOn) {
  StartRecordingReader();
  WriteToPort(pty_, "AB");
  ASSERT_TRUE(hand_off_.WaitForStep(kPatience));
  std::this_thread::sleep_for(50ms);  // a reader that did not wait would queue "B" meanwhile
  hand_off_.RunPendingSteps();
  EXPECT_EQ(shown_, "A");
  ASSERT_TRUE(ShowUntil(2));
  EXPECT_EQ(shown_, "AB");
}

TEST_F(ReaderOnPty, FailingDisplayStepCostsOnlyItsByte) {
  StartReader([this](std::uint8_t byte) {
    if (byte == '!') throw std::runtime_error("display step failed");
    shown_ += static_cast<char>(byte);
  });
  WriteToPort(pty_, "a!b");
  ASSERT_TRUE(ShowUntil(2));
  WriteToPort(pty_, "!c");
  ASSERT_TRUE(ShowUntil(3));
  EXPECT_EQ(shown_, "abc");
}

// After the stop request at most the byte whose step was already waiting is
// shown; a byte read after it is never handed over.
TEST_F(ReaderOnPty, StopsWithAtMostTheWaitingByteShown) {
  StartRecordingReader();
  WriteToPort(pty_, "XYZ");
  ASSERT_TRUE(hand_off_.WaitForStep(kPatience));
  reader_->RequestStop();
  ASSERT_TRUE(StopReader());
  EXPECT_EQ(shown_, "X");
}

TEST_F(ReaderOnPty, ReadsFromTheHandleCurrentAtEachRead) {
  const PortHandle port = handle_.exchange(kNoPort);
  StartRecordingReader();
  WriteToPort(pty_, "Q");
  std::this_thread::sleep_for(150ms);
  hand_off_.RunPendingSteps();
  EXPECT_EQ(shown_, "");
  handle_.store(port);
  ASSERT_TRUE(ShowUntil(1));
  EXPECT_EQ(shown_, "Q");
}

// A hung-up port fails every read at once. The bound is far above an idle
// reader's share and far below a spinning one's (a whole core).
TEST_F(ReaderOnPty, HungUpPortCostsNoCpuAndStillStops) {
  StartRecordingReader();
  pty_.HangUp();
  EXPECT_LT(relay::testing::CpuShareWhileSleeping(500ms), 0.10);
  EXPECT_TRUE(StopReader());
}

TEST_F(ReaderOnPty, InvalidHandleCostsNoCpu) {
  const PortHandle port = handle_.exchange(999'999);  // a number no descriptor has
  StartRecordingReader();
  EXPECT_LT(relay::testing::CpuShareWhileSleeping(500ms), 0.10);
  EXPECT_TRUE(StopReader());
  handle_.store(port);
}

}  // namespace
}  // namespace relay::serial
