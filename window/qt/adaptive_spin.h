#pragma once

#include <chrono>

namespace relay::window {

// Waits for another thread's next move by spinning, but only while spinning
// pays off. Handing a byte from thread to thread costs far less when the
// waiter spins for the few microseconds the other side needs than when it
// sleeps and is woken, which takes two system calls and a wake-up of tens of
// microseconds. A wait that outlasts the limit, sleep included, means the
// other side is slow just now (bytes come at the line's pace, or the machine
// is busy): the next wait then goes straight to sleep, and spinning comes back
// as soon as a wait is short again. Deciding by the whole wait rather than by
// the spin alone keeps two threads that both slept from being stuck asleep:
// their waits are short once both are awake. Used by one thread.
class AdaptiveSpin {
 public:
  using Clock = std::chrono::steady_clock;

  explicit AdaptiveSpin(Clock::duration limit) : limit_(limit) {}

  // Begins a wait: spins until `ready` holds, unless the last wait was long.
  // False when it does not hold (yet); the caller then sleeps and calls
  // WaitEnded when woken. The clock is read seldom: on a virtual machine a
  // read can cost more than the check it bounds.
  template <typename Ready>
  bool Spin(Ready ready) {
    if (!spin_) {
      started_ = Clock::now();
      return ready();
    }
    // The first few thousand checks take a few microseconds, which is as
    // long as most waits last; only then does the limit start counting.
    Clock::time_point deadline{};
    for (unsigned i = 1;; ++i) {
      if (ready()) return true;
      if (i % 4096 != 0) continue;
      const auto now = Clock::now();
      if (deadline == Clock::time_point{}) deadline = now + limit_;
      if (now >= deadline) return false;
    }
  }

  // Ends a wait that Spin did not: a spin that ran out means the other side
  // is slow now, so the next wait sleeps at once; a sleep that was short
  // means it is quick again, so the next wait spins.
  void WaitEnded() { spin_ = !spin_ && Clock::now() - started_ < limit_; }

  // The next wait goes straight to sleep (the waiter knows it will be long).
  void SkipNextSpin() { spin_ = false; }

 private:
  const Clock::duration limit_;
  Clock::time_point started_{};
  bool spin_ = true;
};

}  // namespace relay::window
