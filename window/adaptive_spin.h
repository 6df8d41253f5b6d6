#pragma once

#include <chrono>

// Waits for another thread's next move by spinning, but only while spinning
// pays off. Handing a byte from thread to thread costs far less when the
// waiter spins for the few microseconds the other side needs than when it
// sleeps and is woken. A spin that runs out means the other thread is not
// running just now (a busy machine); spinning again would only take the core
// it needs, so the next waits skip the spin for a while. Used by one thread.
class AdaptiveSpin {
 public:
  using Clock = std::chrono::steady_clock;

  explicit AdaptiveSpin(Clock::duration limit) : limit_(limit) {}

  // Spins until `ready` holds; false when it did not within the limit (or
  // the spin is cooling down), and the caller should block instead.
  template <typename Ready>
  bool Spin(Ready ready) {
    if (cool_down_ > 0) {
      --cool_down_;
      return ready();
    }
    const auto deadline = Clock::now() + limit_;
    for (unsigned i = 0;; ++i) {
      if (ready()) return true;
      if (i % 64 == 63 && Clock::now() >= deadline) break;
    }
    cool_down_ = kCoolDownWaits;
    return false;
  }

 private:
  static constexpr int kCoolDownWaits = 32;
  const Clock::duration limit_;
  int cool_down_ = 0;
};
