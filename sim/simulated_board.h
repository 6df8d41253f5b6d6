#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "os/posix/unique_fd.h"
#include "sim/board_logic.h"
#include "sim/firmware_faults.h"
#include "sim/flood.h"
#include "sim/open_watch.h"
#include "sim/pseudo_terminal.h"

namespace relay::sim {

using relay::os::UniqueFd;

struct BoardOptions {
  RelayMask initial_mask = 0;
  // How long the board waits before answering a command.
  std::chrono::milliseconds reply_delay{0};
  // Sends the status reply on its own this often, when nothing else is
  // waiting to go out; zero never does.
  std::chrono::milliseconds status_every{0};
  // The status reply when every relay is off: "@TX0" or "@TS@".
  AllOffStatus all_off_status = AllOffStatus::kAllOffFrame;
  // The firmware's mistakes, if any (sim/firmware_faults.h).
  FaultSet faults{};
};

// The relay board on a pseudo-terminal, run by a thread of its own.
//
// Principles: one thread waits in poll() on the master and on a wake-up
// pipe, so it costs nothing while idle and stops as soon as it is asked.
// Output goes through one queue in order: command replies, unsolicited
// status and floods are never interleaved inside one another. When the
// client does not read, the queue waits for room; nothing is dropped.
class SimulatedBoard {
 public:
  // Throws std::system_error when the pseudo-terminal or thread cannot be set up.
  explicit SimulatedBoard(BoardOptions options = {});
  ~SimulatedBoard();
  SimulatedBoard(const SimulatedBoard&) = delete;
  SimulatedBoard& operator=(const SimulatedBoard&) = delete;

  // The device a client opens, such as "/dev/pts/7".
  const std::string& SlavePath() const { return pty_.SlavePath(); }

  // Queues `size` bytes of flood behind anything already queued; they are
  // made as they are written, so the board holds a chunk of them at a time.
  // The board's relays take the flood's final state at once, so a later
  // "#TST" agrees with what the flood last said; that state is returned.
  RelayMask QueueFlood(std::size_t size, std::uint64_t seed = kDefaultFloodSeed);
  // The same, and the flood's bytes as they will be written, made whole for
  // a caller that checks what arrives.
  Flood StartFlood(std::size_t size, std::uint64_t seed = kDefaultFloodSeed);

  // Every byte received from clients so far, in order.
  std::string Received() const;
  // Waits until at least `count` bytes have been received; false on time-out.
  bool WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;

  RelayMask Mask() const;

  // Stops and joins the board's thread. Call from the owning thread; the
  // destructor calls it too.
  void Stop();
  // Why the board's thread ended on its own; empty while all is well.
  std::string Failure() const;

 private:
  void Run();
  void Serve();
  bool ReadCommands();  // false when there was nothing to read
  void WriteQueued();
  bool RefillOutbox();
  // With mutex_ held.
  void QueueBytes(std::string bytes);
  RelayMask QueueFloodLocked(std::size_t size, std::uint64_t seed);
  void QueueDueOutput(std::chrono::steady_clock::time_point now);
  void Fail(const std::string& why);
  int PollTimeoutMs(std::chrono::steady_clock::time_point now) const;
  void Wake();
  void DrainWakeUps();
  void ResetIfOpened();

  const BoardOptions options_;
  const std::chrono::milliseconds reply_delay_;
  PseudoTerminal pty_;
  std::optional<OpenWatch> open_watch_;  // with the reset-on-open fault only
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::atomic<bool> stop_requested_{false};

  mutable std::mutex mutex_;
  mutable std::condition_variable received_changed_;
  BoardLogic logic_;
  // A stretch of output: bytes ready to go, then, for a flood, the rest as
  // its generator makes it.
  struct Output {
    std::string bytes;
    std::optional<FloodGenerator> flood;
  };
  std::string received_;
  std::deque<Output> queued_;  // handed over to the board's thread, not yet taken
  std::string failure_;

  struct DelayedReply {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
  };
  std::deque<DelayedReply> delayed_;  // guarded by mutex_

  // Owned by the board's thread.
  std::chrono::steady_clock::time_point next_status_;
  std::deque<Output> outbox_;
  std::size_t outbox_front_sent_ = 0;

  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace relay::sim
