#include "share/window_side.h"

#include <utility>

namespace relay::share {

WindowSide::WindowSide(PanelHooks hooks) : hooks_(std::move(hooks)) {}

void WindowSide::SetWake(std::function<void()> wake) { wake_ = std::move(wake); }

void WindowSide::Ask(std::uint64_t id, std::string_view command) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    asked_ = id;
    issued_.reset();
    bytes_.clear();
    tapping_.store(false);
  }
  hooks_.post([self = shared_from_this(), id, command] { self->Issue(id, command); });
}

void WindowSide::EndRequest() {
  std::lock_guard lock(mutex_);
  asked_ = 0;
  issued_.reset();
  bytes_.clear();
  tapping_.store(false);
}

WindowSide::News WindowSide::Take() {
  std::lock_guard lock(mutex_);
  wake_pending_ = false;
  return News{asked_, issued_, std::exchange(bytes_, {})};
}

void WindowSide::Received(std::uint8_t byte) {
  if (!tapping_.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(mutex_);
  if (asked_ == 0 || !issued_) return;
  bytes_ += static_cast<char>(byte);
  WakeLocked();
}

void WindowSide::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  asked_ = 0;
  tapping_.store(false);
}

// Runs on the window's thread, between a click's handler and the next
// received byte's display step: the bytes passed on afterwards are those
// that came after the command was written.
void WindowSide::Issue(std::uint64_t id, std::string_view command) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || asked_ != id) return;  // given up on while it waited
  }
  IssueResult result = IssueResult::kClosed;
  try {
    result = hooks_.issue(command);
  } catch (...) {
    Issued(id, IssueResult::kClosed);
    throw;
  }
  Issued(id, result);
}

void WindowSide::Issued(std::uint64_t id, IssueResult result) {
  std::lock_guard lock(mutex_);
  if (stopped_ || asked_ != id) return;
  issued_ = result;
  tapping_.store(result == IssueResult::kSent);
  WakeLocked();
}

// One wake-up stands for any number of bytes until the server takes them.
void WindowSide::WakeLocked() {
  if (std::exchange(wake_pending_, true) || !wake_) return;
  wake_();
}

}  // namespace relay::share
