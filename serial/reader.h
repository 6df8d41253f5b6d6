#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "serial/hand_off.h"
#include "serial/serial_port.h"

namespace serial {

// The reader thread of one opening of a port. It reads the port one byte at a
// time and hands each byte to the window's thread, in arrival order, through
// the hand-off; it touches nothing else. The port's handle is fetched anew for
// every read from the atomic that the connection owns.
class TRead {
 public:
  using ShowReceived = std::function<void(std::uint8_t)>;

  // Starts reading at once. `port` and `hand_off` must outlive the reader.
  // `device_lost`, when given, runs on the window's thread once a read finds
  // the device gone; the reader then ends, and never reads the port again.
  // Without it, a read that fails waits out the read time-out and the reader
  // goes on.
  TRead(const std::atomic<PortHandle>& port, HandOff& hand_off, ShowReceived show_received,
        std::function<void()> device_lost = {});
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
  void Execute();
  bool ReadOnce();
  void ShowOnWindow(std::uint8_t byte);
  void TellDeviceLost();
  void MarkFinished();

  const std::atomic<PortHandle>& port_;
  HandOff& hand_off_;
  const ShowReceived show_received_;
  const std::function<void()> device_lost_;
  std::atomic<bool> stop_requested_{false};
  std::mutex finished_mutex_;
  std::condition_variable finished_changed_;
  bool finished_ = false;
  std::thread thread_;  // last: starts once every member above is ready
};

}  // namespace serial
