#pragma once

// Between the stop requests' platform-free part (os/stop_requests.cpp) and
// its backends; nothing outside os/ needs it.

namespace relay::os {

// Kept for a request that is no signal: the window's display lost.
inline constexpr int kDisplayLost = -1;

// Keeps `request` (a signal number, or kDisplayLost) unless one came before,
// and wakes the loop for the first. Async-signal-safe, from any thread.
void NoteStopRequest(int request) noexcept;

// Forgets the request kept, for the next StopRequests object.
void ForgetStopRequest() noexcept;

// The backend's: makes the wake handle ready. Async-signal-safe.
void WakeStopLoop() noexcept;

}  // namespace relay::os
