#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "serial/folder_watch.h"
#include "serial/hand_off.h"

namespace serial {

// While a port's device is gone, waits on a thread of its own for it to come
// back: runs `look` on the window's thread at once, then after each change in
// `folders` and at the latest every kLookInterval, until `look` returns true
// or the watch is asked to stop. It sleeps in between.
class DeviceWatch {
 public:
  // Never faster than this without news from the folders.
  static constexpr std::chrono::milliseconds kLookInterval{1000};

  DeviceWatch(const std::vector<std::filesystem::path>& folders, HandOff& hand_off,
              std::function<bool()> look);
  // Asks the watch to stop and joins it. As with the reader, the owner first
  // lets it finish (WaitFinished while running pending steps).
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

  void RequestStop() noexcept;
  bool WaitFinished(std::chrono::milliseconds limit);

 private:
  void Execute();
  bool LookOnWindow();
  void MarkFinished();

  FolderWatch folders_;
  HandOff& hand_off_;
  const std::function<bool()> look_;
  std::atomic<bool> stop_requested_{false};
  std::mutex finished_mutex_;
  std::condition_variable finished_changed_;
  bool finished_ = false;
  std::thread thread_;  // last: starts once every member above is ready
};

}  // namespace serial
