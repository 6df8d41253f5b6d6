// The first stop request, kept where a signal handler or a console's handler
// thread can note it and the loop can look: one lock-free word.
#include "os/stop_requests.h"

#include <algorithm>
#include <atomic>

#include "os/stop_request_note.h"

namespace relay::os {
namespace {

// 0 while no request came.
std::atomic<int> first_request{0};
static_assert(std::atomic<int>::is_always_lock_free, "written from signal handlers");

constexpr int kExitSignalBase = 128;

}  // namespace

void NoteStopRequest(int request) noexcept {
  int none = 0;
  if (first_request.compare_exchange_strong(none, request)) WakeStopLoop();
}

void ForgetStopRequest() noexcept { first_request.store(0); }

void StopRequests::NoteDisplayLost() noexcept { NoteStopRequest(kDisplayLost); }

bool StopRequests::Requested() const noexcept { return first_request.load() != 0; }

int StopRequests::Signal() const noexcept { return std::max(first_request.load(), 0); }

int StopRequests::ExitStatus(int loop_status) const noexcept {
  const int signal_number = Signal();
  return signal_number != 0 ? kExitSignalBase + signal_number : loop_status;
}

}  // namespace relay::os
