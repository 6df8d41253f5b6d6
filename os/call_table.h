#pragma once

// A table of system calls that tests can swap, so that a call fails the way
// a real device or disk does (EINTR in the middle of a read, EIO from an
// unplugged adapter, a full disk at the sync) without the device or the disk.
// Each layer whose calls tests replace declares its table as a struct of
// function pointers, defines the real calls once and instantiates this
// template over them; the layer calls InForce() for every call.
//
// Swap a table only while nothing of its layer runs on another thread: a
// reader or writer thread reads the table on every call, and a swap under it
// would be a data race.

namespace relay::os {

template <typename Calls, const Calls& kReal>
class CallTable {
 public:
  // The operating system's own calls.
  static const Calls& Real() { return kReal; }

  // The calls in force.
  static const Calls& InForce() { return Slot(); }

  // Puts `calls` in force for its lifetime, then the previous ones back.
  class Scoped {
   public:
    explicit Scoped(const Calls& calls) : previous_(Slot()) { Slot() = calls; }
    ~Scoped() { Slot() = previous_; }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    Calls previous_;
  };

 private:
  // Made at its first use in every translation unit alike. A copy of kReal
  // made in place would be filled at compile time where kReal's value is in
  // sight (its own file, unguarded) and at first use elsewhere (guarded):
  // the linker keeps one variable, and the unguarded code could then read
  // it still empty. A new-expression is never filled at compile time.
  static Calls& Slot() {
    static Calls* const kSlot = new Calls(kReal);
    return *kSlot;
  }
};

}  // namespace relay::os
