// The traffic recorder with a file and a clock of the test's own, so that
// bursts and failures come exactly where the test puts them; and once with
// real files, for every byte in order and for a device that is full.
#include "panel/traffic_recorder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temporary_folder.h"
#include "tests/support/traffic_record.h"

namespace relay::panel {
using relay::os::CreateOutputFile;
using relay::os::OutputFile;
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr auto kPatience = 10s;  // bounds every wait; never reached when all is well
const system_clock::time_point kWallStart = sys_days{2026y / 12 / 15} + 10h;

// What the recorder did to its file, and how the file is to fail.
struct FileState {
  std::mutex mutex;
  std::condition_variable changed;
  std::string written;
  int writes = 0;
  int syncs = 0;
  bool closed = false;
  int failing_write = -1;  // this write and every later one fail
  std::error_code write_failure;
  std::error_code sync_failure;

  bool WaitFor(const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kPatience, done);
  }
};

class FakeFile : public OutputFile {
 public:
  explicit FakeFile(std::shared_ptr<FileState> state) : state_(std::move(state)) {}
  std::error_code Write(std::string_view bytes) override {
    std::lock_guard lock(state_->mutex);
    EXPECT_FALSE(state_->closed) << "written after close";
    const int index = state_->writes++;
    state_->changed.notify_all();
    if (state_->failing_write >= 0 && index >= state_->failing_write) return state_->write_failure;
    state_->written += bytes;
    return {};
  }
  std::error_code Sync() override {
    std::lock_guard lock(state_->mutex);
    ++state_->syncs;
    return state_->sync_failure;
  }
  std::error_code Close() override {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->changed.notify_all();
    return {};
  }

 private:
  std::shared_ptr<FileState> state_;
};

// A recorder whose clock moves only when the test says so.
class RecorderTest : public ::testing::Test {
 protected:
  steady_clock::time_point Now() {
    if (std::this_thread::get_id() != test_thread_) {
      std::lock_guard lock(file_->mutex);
      writer_looked_ = true;
      file_->changed.notify_all();
    }
    return steady_clock::time_point(milliseconds(now_ms_.load()));
  }
  std::unique_ptr<TrafficRecorder> MakeRecorder() {
    return std::make_unique<TrafficRecorder>(
        std::make_unique<FakeFile>(file_),
        [this](std::error_code failure) {
          std::lock_guard lock(file_->mutex);
          failures_.push_back(failure);
          file_->changed.notify_all();
        },
        [this] { return Now(); }, kWallStart);
  }
  void At(int ms) { now_ms_ = ms; }
  // True once the writer has looked at the clock, as it does when it takes
  // a batch; false if it has not within the test's patience.
  bool WaitForTheWritersBatch() {
    return file_->WaitFor([&] { return writer_looked_; });
  }
  std::vector<std::error_code> Failures() {
    std::lock_guard lock(file_->mutex);
    return failures_;
  }
  std::string Written() {
    std::lock_guard lock(file_->mutex);
    return file_->written;
  }

  std::shared_ptr<FileState> file_ = std::make_shared<FileState>();
  std::atomic<int> now_ms_{0};
  const std::thread::id test_thread_ = std::this_thread::get_id();
  bool writer_looked_ = false;             // guarded by file_->mutex
  std::vector<std::error_code> failures_;  // guarded by file_->mutex
};

// One step of traffic: received bytes arrive one call each, a sent command
// in one call, as the window records them.
struct Traffic {
  int at_ms;
  Direction direction;
  std::string bytes;
};

struct BurstCase {
  const char* name;
  std::vector<Traffic> traffic;
  const char* record;
};

TEST_F(RecorderTest, BurstsMakeLines) {
  const auto rx = Direction::kReceived;
  const auto tx = Direction::kSent;
  const std::vector<BurstCase> cases = {
      {"bytes no further apart than the gap make one line",
       {{0, rx, "@"}, {5, rx, "R"}, {10, rx, "0"}, {30, rx, "1"}},
       "2026-12-15T10:00:00.000Z RX 40 52 30 31  @R01\n"},
      {"a longer pause starts a line with the time of its first byte",
       {{0, rx, "@"}, {1, rx, "R"}, {22, rx, "0"}, {23, rx, "1"}},
       "2026-12-15T10:00:00.000Z RX 40 52  @R\n"
       "2026-12-15T10:00:00.022Z RX 30 31  01\n"},
      {"a change of direction starts a line",
       {{0, tx, "#TST"}, {1, rx, "@"}, {2, rx, "T"}, {3, rx, "S"}, {4, rx, "0"}, {5, tx, "#R01"}},
       "2026-12-15T10:00:00.000Z TX 23 54 53 54  #TST\n"
       "2026-12-15T10:00:00.001Z RX 40 54 53 30  @TS0\n"
       "2026-12-15T10:00:00.005Z TX 23 52 30 31  #R01\n"},
      {"a command amid received bytes splits them",
       {{0, rx, "a"}, {1, rx, "b"}, {2, tx, "#TST"}, {3, rx, "c"}},
       "2026-12-15T10:00:00.000Z RX 61 62  ab\n"
       "2026-12-15T10:00:00.002Z TX 23 54 53 54  #TST\n"
       "2026-12-15T10:00:00.003Z RX 63  c\n"},
      {"a long burst goes on in lines of sixteen bytes",
       {{0, tx, "0123456789ABCDEFGHIJ"}, {1, rx, "\x01\xff"}},
       "2026-12-15T10:00:00.000Z TX 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46  "
       "0123456789ABCDEF\n"
       "2026-12-15T10:00:00.000Z TX 47 48 49 4A  GHIJ\n"
       "2026-12-15T10:00:00.001Z RX 01 FF  ..\n"},
  };
  for (const BurstCase& c : cases) {
    file_ = std::make_shared<FileState>();
    At(0);
    auto recorder = MakeRecorder();
    for (const Traffic& step : c.traffic) {
      At(step.at_ms);
      if (step.bytes.size() == 1)
        recorder->Record(step.direction, static_cast<std::uint8_t>(step.bytes[0]));
      else
        recorder->Record(step.direction, step.bytes);
    }
    EXPECT_FALSE(recorder->Stop()) << c.name;
    EXPECT_EQ(Written(), c.record) << c.name;
    EXPECT_TRUE(file_->closed) << c.name;
    EXPECT_GE(file_->syncs, 1) << c.name;
  }
}

TEST_F(RecorderTest, WritesAsBurstsEndWithoutWaitingForStop) {
  auto recorder = MakeRecorder();
  recorder->Record(Direction::kSent, "#TST");
  At(100);  // the burst is over: the writer may take it
  ASSERT_TRUE(file_->WaitFor([&] { return !file_->written.empty(); }));
  EXPECT_EQ(Written(), "2026-12-15T10:00:00.000Z TX 23 54 53 54  #TST\n");
  EXPECT_FALSE(recorder->Stop());
}

// The writer takes its batches while bytes still come: a line whose burst
// goes on across a batch must keep the time of its first byte, not take the
// time of the batch that found it unfinished.
TEST_F(RecorderTest, ABurstThatSpansTheWritersBatchKeepsItsFirstBytesTime) {
  auto recorder = MakeRecorder();
  recorder->Record(Direction::kReceived, std::uint8_t{'@'});
  // Within the burst gap still; the writer, woken by the byte, takes its
  // batch only after its batch interval, so it finds the line open at 15 ms.
  At(15);
  ASSERT_TRUE(WaitForTheWritersBatch());
  At(18);
  recorder->Record(Direction::kReceived, std::uint8_t{'R'});
  EXPECT_FALSE(recorder->Stop());
  EXPECT_EQ(Written(), "2026-12-15T10:00:00.000Z RX 40 52  @R\n");
}

TEST_F(RecorderTest, NothingIsRecordedAfterStop) {
  auto recorder = MakeRecorder();
  recorder->Record(Direction::kReceived, std::uint8_t{'@'});
  EXPECT_FALSE(recorder->Stop());
  recorder->Record(Direction::kReceived, std::uint8_t{'R'});
  recorder->Record(Direction::kSent, "#TST");
  EXPECT_FALSE(recorder->Stop());
  EXPECT_EQ(Written(), "2026-12-15T10:00:00.000Z RX 40  @\n");
}

TEST_F(RecorderTest, AFailedWriteEndsTheRecordingAndIsToldOnce) {
  file_->failing_write = 1;
  file_->write_failure = std::make_error_code(std::errc::no_space_on_device);
  auto recorder = MakeRecorder();
  recorder->Record(Direction::kSent, "#TST");
  At(100);
  ASSERT_TRUE(file_->WaitFor([&] { return file_->writes == 1; }));
  recorder->Record(Direction::kReceived, std::uint8_t{'@'});
  At(200);
  ASSERT_TRUE(file_->WaitFor([&] { return !failures_.empty(); }));
  recorder->Record(Direction::kReceived, std::uint8_t{'T'});
  At(300);
  EXPECT_FALSE(recorder->Stop()) << "already told";
  EXPECT_EQ(Failures(), std::vector{std::make_error_code(std::errc::no_space_on_device)});
  EXPECT_EQ(Written(), "2026-12-15T10:00:00.000Z TX 23 54 53 54  #TST\n")
      << "what came before the failure stays";
  EXPECT_EQ(file_->writes, 2) << "nothing is tried after the failure";
  EXPECT_TRUE(file_->closed);
}

TEST_F(RecorderTest, AFailureWhileFinishingIsReturnedByStop) {
  file_->sync_failure = std::make_error_code(std::errc::io_error);
  auto recorder = MakeRecorder();
  recorder->Record(Direction::kSent, "#TST");
  EXPECT_EQ(recorder->Stop(), std::make_error_code(std::errc::io_error));
  EXPECT_TRUE(Failures().empty());
  EXPECT_TRUE(file_->closed);
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// Bytes recorded while the writer writes the ones before, with commands
// amid them: every byte reaches the file, in order.
TEST(TrafficRecorderOnDisk, EveryByteInOrder) {
  const relay::testing::TemporaryFolder temporary("relay-panel-traffic");
  const std::filesystem::path folder = temporary.Path();
  std::error_code why;
  auto file = CreateOutputFile(folder / "traffic.txt", why);
  ASSERT_TRUE(file) << why.message();
  std::string received;
  for (int i = 0; i < 200'000; ++i) received += static_cast<char>((i * 7 + i / 256) & 0xFF);
  {
    TrafficRecorder recorder(std::move(file),
                             [](std::error_code failure) { ADD_FAILURE() << failure.message(); });
    for (std::size_t i = 0; i < received.size(); ++i) {
      recorder.Record(Direction::kReceived, static_cast<std::uint8_t>(received[i]));
      if (i % 50'000 == 0) recorder.Record(Direction::kSent, "#TST");
    }
    EXPECT_FALSE(recorder.Stop());
  }
  std::string error;
  const auto lines = relay::testing::ParseTrafficRecord(Contents(folder / "traffic.txt"), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(relay::testing::BytesOf(lines, "RX"), received);
  EXPECT_EQ(relay::testing::BytesOf(lines, "TX"), "#TST#TST#TST#TST");
}

// A full device, as the disk a recording fills: told once, whether the
// writer met it while recording or while finishing.
TEST(TrafficRecorderOnDisk, AFullDeviceIsToldOnce) {
  if (!std::filesystem::is_character_file("/dev/full"))
    GTEST_SKIP() << "this system has no /dev/full";
  std::error_code why;
  auto file = CreateOutputFile("/dev/full", why);
  ASSERT_TRUE(file) << why.message();
  std::atomic<int> told{0};
  TrafficRecorder recorder(std::move(file), [&](std::error_code failure) {
    EXPECT_EQ(failure, std::errc::no_space_on_device);
    ++told;
  });
  for (int i = 0; i < 1000; ++i) recorder.Record(Direction::kReceived, std::uint8_t{'@'});
  const std::error_code finishing = recorder.Stop();
  if (finishing) {
    EXPECT_EQ(finishing, std::errc::no_space_on_device);
  }
  EXPECT_EQ(told + (finishing ? 1 : 0), 1);
}

}  // namespace
}  // namespace relay::panel
