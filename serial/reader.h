#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "serial/hand_off.h"
#include "serial/serial_port.h"

namespace relay::serial {

// The reader thread of one opening of a port. It reads what the port has
// queued, a burst of at most kBurstBytes, and hands its bytes to the window's
// thread one at a time, in arrival order, through the hand-off: each byte's
// step has run before the next byte is handed, and the port is read again
// only once the whole burst has been shown. It touches nothing else. The
// port's handle is fetched anew for every read from the atomic that the
// connection owns.
class TRead {
 public:
  // A read of one byte at a time costs a system call (a trip through Wine's
  // server) per byte; a burst costs one. Small, so that the bytes the window
  // has not shown yet still wait in the driver.
  static constexpr std::size_t kBurstBytes = 256;

  using ShowReceived = std::function<void(std::uint8_t)>;

  // Waits on the reader's thread for a lost device to come back; true once it
  // is open again (reading goes on from the handle then current), false when
  // the reader is asked to stop meanwhile, which it can tell by calling
  // `stop_requested`.
  using WaitForDevice = std::function<bool(const std::function<bool()>& stop_requested)>;

  // Starts reading at once. `port` and `hand_off` must outlive the reader.
  // With `wait_for_device`, a read that finds the device gone hands over to
  // it, so that one thread at a time hands steps to the window. Without it, a
  // read that fails waits out the read time-out and the reader goes on.
  TRead(const std::atomic<PortHandle>& port, HandOff& hand_off, ShowReceived show_received,
        WaitForDevice wait_for_device = {});
  // Asks the reader to stop and joins it. The owner first lets it finish
  // (WaitFinished while running pending steps): a reader blocked in a hand-off
  // that nobody runs would never end.
  ~TRead();
  TRead(const TRead&) = delete;
  TRead& operator=(const TRead&) = delete;

  // Sets the stop request and returns at once; safe after the loop has ended.
  void RequestStop() noexcept;

  // Waits up to `limit` for the loop to end; true once it has.
  bool WaitFinished(std::chrono::milliseconds limit);

 private:
  enum class Outcome { kByte, kNothing, kEnded };

  void Execute();
  // kEnded once the device is gone and did not come back.
  Outcome ReadOnce(bool in_burst);
  Outcome Shown(std::size_t count);
  void ShowOnWindow(std::uint8_t byte);
  void MarkFinished();

  const std::atomic<PortHandle>& port_;
  HandOff& hand_off_;
  const ShowReceived show_received_;
  const WaitForDevice wait_for_device_;
  std::atomic<bool> stop_requested_{false};
  std::mutex finished_mutex_;
  std::condition_variable finished_changed_;
  bool finished_ = false;
  std::array<std::uint8_t, kBurstBytes> burst_{};  // the reader thread's own
  std::thread thread_;                             // last: starts once every member above is ready
};

}  // namespace relay::serial
