/*
 * Asks the window's thread again and again whether a device is back, from a worker thread that
 * sleeps between looks. Once the worker is done it raises a finished flag, which the owner can
 * wait for before joining.
 */
#include "serial/device_watch.h"

#include <utility>

namespace serial {

DeviceWatch::DeviceWatch(const std::vector<std::filesystem::path>& folders, HandOff& hand_off,
                         std::function<bool()> look)
    : folders_(folders),
      hand_off_(hand_off),
      look_(std::move(look)),
      thread_([this] { Execute(); }) {}

DeviceWatch::~DeviceWatch() {
  RequestStop();
  if (thread_.joinable()) thread_.join();
}

void DeviceWatch::RequestStop() noexcept {
  // Set before the wake, or the woken worker could find no stop and sleep again.
  stop_requested_.store(true);
  folders_.Wake();
}

bool DeviceWatch::WaitFinished(std::chrono::milliseconds limit) {
  std::unique_lock lock(finished_mutex_);
  return finished_changed_.wait_for(lock, limit, [this] { return finished_; });
}

void DeviceWatch::Execute() {
  while (!stop_requested_.load() && !LookOnWindow()) folders_.WaitForChange(kLookInterval);
  MarkFinished();
}

bool DeviceWatch::LookOnWindow() {
  bool found = false;
  try {
    hand_off_.Synchronize([&] { found = look_(); });
  } catch (...) {
    // A failed look (its error already shown on the window's side) is no
    // reason to stop looking.
  }
  return found;
}

void DeviceWatch::MarkFinished() {
  {
    // Under the mutex, so a waiter about to sleep cannot miss the change.
    std::lock_guard lock(finished_mutex_);
    finished_ = true;
  }
  finished_changed_.notify_all();
}

}  // namespace serial
