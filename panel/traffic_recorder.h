#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "os/output_file.h"
#include "panel/traffic_line.h"

namespace relay::panel {

// Writes every byte the panel sends and receives to a file as it happens, one
// line per burst (AppendTrafficLine gives a line's form).
//
// Principles of operation. Record runs on the window's thread for every
// received byte, inside the reader's hand-off, so it only appends to memory
// under a short lock: no system call, and no allocation once the buffers have
// grown to the traffic's pace (they are swapped, not freed). A writer thread
// of its own takes the buffered lines in batches, formats and writes them,
// and syncs the file about once a second, so a slow disk or a removed USB
// stick never holds up the byte path.
//
// A burst is bytes of one direction that follow one another with no pause
// longer than kBurstGap; kLineBytes of them at most make a line, and a longer
// burst goes on in the next line with the time of that line's first byte.
// A line's time is when Record took its first byte, read from the monotonic
// clock and placed on the wall clock's time of the recorder's start, so the
// lines' times never go backwards when the system's clock is set.
//
// A write that fails (a full disk, a removed stick) ends the recording: what
// was written stays in the file, later bytes are dropped, and the failure
// handler runs once, on the writer's thread. So does a writer that falls
// kMaxBuffered bytes behind. Stop writes whatever is buffered, syncs and
// closes the file, and ends the writer.
class TrafficRecorder {
 public:
  static constexpr std::chrono::milliseconds kBurstGap{20};
  static constexpr std::size_t kLineBytes = 16;
  static constexpr std::size_t kMaxBuffered = std::size_t{64} << 20;
  // How long the writer lets bytes gather before it writes them.
  static constexpr std::chrono::milliseconds kBatchInterval{50};
  static constexpr std::chrono::seconds kSyncInterval{1};

  using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
  using FailureHandler = std::function<void(std::error_code)>;

  // Starts the writer on `file`. `on_failure` runs on the writer's thread and
  // must not throw, since nothing there could catch it. Throws
  // std::system_error when the thread cannot be started.
  TrafficRecorder(std::unique_ptr<relay::os::OutputFile> file, FailureHandler on_failure);
  // The same with the time taken from `clock`, the recording's start being
  // `wall_start` on the wall clock; for tests.
  TrafficRecorder(std::unique_ptr<relay::os::OutputFile> file, FailureHandler on_failure,
                  SteadyClock clock, std::chrono::system_clock::time_point wall_start);
  // Stops as Stop does.
  ~TrafficRecorder();
  TrafficRecorder(const TrafficRecorder&) = delete;
  TrafficRecorder& operator=(const TrafficRecorder&) = delete;

  void Record(Direction direction, std::uint8_t byte);
  void Record(Direction direction, std::string_view bytes);

  // Writes everything buffered, syncs and closes the file, and ends the
  // writer; nothing is recorded afterwards. Returns the failure met while
  // finishing, which the failure handler is not told about; empty when all
  // went well, and when the handler was told of an earlier failure.
  std::error_code Stop();

 private:
  struct Line {
    Direction direction;
    std::chrono::steady_clock::time_point first_byte;
    std::uint32_t offset;  // into the batch's bytes
    std::uint32_t count;
  };
  struct Batch {
    std::vector<std::uint8_t> bytes;
    std::vector<Line> lines;
  };

  // With mutex_ held.
  bool StartsLine(Direction direction, std::chrono::steady_clock::time_point now) const;
  void Append(Direction direction, std::chrono::steady_clock::time_point now, std::uint8_t byte);
  void AfterAppend();
  void TakeFinishedLines(std::chrono::steady_clock::time_point now, bool everything);
  bool Idle() const { return pending_.lines.empty() && !overflowed_; }

  // The writer's thread.
  void Run();
  std::error_code WriteLoop();
  std::error_code WriteTaken();
  std::error_code SyncIfDue();
  std::error_code Finish();
  void Fail(std::error_code failure);

  const SteadyClock clock_;
  const std::chrono::steady_clock::time_point steady_start_;
  const std::chrono::system_clock::time_point wall_start_;
  std::unique_ptr<relay::os::OutputFile> file_;  // the writer's alone while it runs
  const FailureHandler on_failure_;

  std::mutex mutex_;
  std::condition_variable wake_;
  Batch pending_;
  std::chrono::steady_clock::time_point last_byte_;
  bool accepting_ = true;
  bool stopping_ = false;
  bool overflowed_ = false;
  bool writer_asleep_ = false;  // waiting for bytes, so the next one must wake it
  std::error_code final_failure_;

  // The writer's own.
  Batch taken_;
  std::string text_;
  std::chrono::steady_clock::time_point last_sync_;
  bool unsynced_ = false;

  std::thread writer_;  // last: starts once everything above exists
};

}  // namespace relay::panel
