// The reader on fake Win32 calls: how often it asks the port, and what it
// hands over, where Wine's COM ports cannot show either.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "serial/hand_off.h"
#include "serial/reader.h"
#include "tests/serial/win32/fake_com_port.h"

namespace relay::serial {
namespace {

using namespace std::chrono_literals;
using relay::testing::FakeComPort;
using relay::testing::FakePortHandle;
using relay::testing::ScopedFakeComPort;

constexpr auto kPatience = 5s;  // bounds every wait; never reached when all is well

// Runs each step at once on the reader's thread, which is therefore blocked
// in the hand-off while it runs, as it is with a window.
class InlineHandOff : public HandOff {
 public:
  void Synchronize(const std::function<void()>& step) override { step(); }
  void ProcessMessages() override {}
  void RunPendingSteps() override {}
};

// A reader on the fake port. Each step records its byte and what the reader
// had asked of the port by then; `on_byte` lets a step change the port (on
// the reader's thread, so the fake is never touched by two threads at once).
class ReaderOnFakePort : public ::testing::Test {
 protected:
  struct Seen {
    char byte;
    int status_queries;
    std::size_t reads;
  };

  ~ReaderOnFakePort() override { reader_.reset(); }

  void Queue(const std::string& bytes) {
    port_.arriving += bytes;
    port_.queued += static_cast<DWORD>(bytes.size());
  }

  void Start(TRead::WaitForDevice wait_for_device = {}) {
    reader_ = std::make_unique<TRead>(
        handle_, hand_off_,
        [this](std::uint8_t byte) {
          if (on_byte_) on_byte_(static_cast<char>(byte));
          std::lock_guard lock(mutex_);
          seen_.push_back(
              {static_cast<char>(byte), port_.status_queries, port_.reads_asked.size()});
          changed_.notify_all();
        },
        std::move(wait_for_device));
  }

  bool SeenAtLeast(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return seen_.size() >= count; });
  }

  std::string SeenBytes() {
    std::lock_guard lock(mutex_);
    std::string bytes;
    for (const Seen& seen : seen_) bytes += seen.byte;
    return bytes;
  }

  FakeComPort port_;
  ScopedFakeComPort in_force_{port_};
  std::atomic<PortHandle> handle_{reinterpret_cast<PortHandle>(FakePortHandle())};
  InlineHandOff hand_off_;
  std::function<void(char)> on_byte_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
  std::unique_ptr<TRead> reader_;
};

std::string Distinct(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// A burst queued costs one look at the queue and one read, however long it
// is; its bytes still go over one step each, in order, with no read between.
TEST_F(ReaderOnFakePort, ABurstIsAskedForOnceAndHandedOverByteByByte) {
  const std::string burst = Distinct(TRead::kBurstBytes);
  Queue(burst);
  Start();
  ASSERT_TRUE(SeenAtLeast(burst.size()));
  reader_.reset();
  EXPECT_EQ(SeenBytes().substr(0, burst.size()), burst);
  for (std::size_t i = 0; i < burst.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen_[i].status_queries, 1);
    EXPECT_EQ(seen_[i].reads, 1u);
  }
  EXPECT_EQ(port_.reads_asked.front(), burst.size());
}

// One past the buffer: the rest of the queue is the next burst's.
TEST_F(ReaderOnFakePort, ABurstLongerThanTheBufferTakesTwoReads) {
  const std::string burst = Distinct(TRead::kBurstBytes + 1);
  Queue(burst);
  Start();
  ASSERT_TRUE(SeenAtLeast(burst.size()));
  reader_.reset();
  EXPECT_EQ(SeenBytes().substr(0, burst.size()), burst);
  EXPECT_EQ(seen_[TRead::kBurstBytes - 1].reads, 1u);
  EXPECT_EQ(seen_[TRead::kBurstBytes].reads, 2u);
  EXPECT_EQ(seen_[TRead::kBurstBytes].status_queries, 2);
}

// A read that fails inside a burst costs no byte already read, and the reader
// reads on.
TEST_F(ReaderOnFakePort, AReadFailingMidBurstLosesNothingReadAndReadsOn) {
  Queue("0123456789");
  on_byte_ = [this](char byte) {
    if (byte != '4') return;
    port_.read_errors_ahead.push_back(ERROR_OPERATION_ABORTED);
    Queue("abc");
  };
  Start();
  ASSERT_TRUE(SeenAtLeast(13));
  reader_.reset();
  EXPECT_EQ(SeenBytes(), "0123456789abc");
  EXPECT_TRUE(port_.read_errors_ahead.empty());
}

// The bytes read before the port went are shown first, then the wait for the
// device begins.
TEST_F(ReaderOnFakePort, APortGoneMidBurstShowsWhatWasReadThenWaitsForIt) {
  Queue("01234");
  on_byte_ = [this](char byte) {
    if (byte == '2') port_.read_error = ERROR_DEVICE_NOT_CONNECTED;
  };
  std::atomic<int> waits{0};
  std::atomic<std::size_t> shown_before_wait{0};
  Start([&](const std::function<bool()>&) {
    shown_before_wait = SeenBytes().size();
    ++waits;
    return false;
  });
  ASSERT_TRUE(reader_->WaitFinished(kPatience));
  EXPECT_EQ(SeenBytes(), "01234");
  EXPECT_EQ(shown_before_wait.load(), 5u);
  EXPECT_EQ(waits.load(), 1);
}

// After the stop request the rest of a burst belongs to nobody: the step that
// was running is the last.
TEST_F(ReaderOnFakePort, AStopRequestDropsTheRestOfTheBurst) {
  Queue("01234");
  on_byte_ = [this](char byte) {
    if (byte == '2') reader_->RequestStop();
  };
  Start();
  ASSERT_TRUE(SeenAtLeast(3));
  ASSERT_TRUE(reader_->WaitFinished(kPatience));
  EXPECT_EQ(SeenBytes(), "012");
}

}  // namespace
}  // namespace relay::serial
