#pragma once

// Tells ThreadSanitizer of a hand-over it cannot see: Qt passes posted events
// from thread to thread under its own lock, inside a Qt library that is not
// built for the sanitizer, so an event made on one thread and read on another
// looks like a race to it. Nothing in other builds.

#if defined(__SANITIZE_THREAD__)
#define RELAY_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RELAY_THREAD_SANITIZER 1
#endif
#endif

#ifdef RELAY_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace relay::window {
// Before the object at `address` goes to another thread through Qt.
inline void HandedOverThroughQt([[maybe_unused]] void* address) {
#ifdef RELAY_THREAD_SANITIZER
  __tsan_release(address);
#endif
}

// Once the object at `address` has come from another thread through Qt.
inline void TakenOverThroughQt([[maybe_unused]] void* address) {
#ifdef RELAY_THREAD_SANITIZER
  __tsan_acquire(address);
#endif
}

}  // namespace relay::window
