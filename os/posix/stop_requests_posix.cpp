// The stop signals through a self-pipe: the handler notes the first and
// writes one byte, the only things a handler can do safely, and the loop
// watches the reading end. Nothing reads the byte, so the end stays readable
// for every loop that looks later.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "os/posix/signal_handler.h"
#include "os/stop_request_note.h"
#include "os/stop_requests.h"

namespace relay::os {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Set while a StopRequests object exists.
int wake_pipe[2] = {-1, -1};
bool broken_pipe_taken = false;

void OnStopSignal(int signal_number) {
  const int saved_errno = errno;
  NoteStopRequest(signal_number);
  errno = saved_errno;
}

template <typename Action>
void ForEachSignalTaken(Action action) {
  for (const int signal_number : kStopSignals) action(signal_number);
  if (broken_pipe_taken) action(SIGPIPE);
}

void GiveBack() noexcept {
  ForEachSignalTaken([](int signal_number) { ::signal(signal_number, SIG_DFL); });
  broken_pipe_taken = false;
  for (int& end : wake_pipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  ForgetStopRequest();
}

}  // namespace

// Only the first request writes, so the pipe never fills.
void WakeStopLoop() noexcept {
  const std::uint8_t byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wake_pipe[1], &byte, 1);
}

// System calls the signals interrupt carry on; the loop learns of the
// request from the pipe or from Requested().
StopRequests::StopRequests(BrokenPipe broken_pipe) {
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  broken_pipe_taken = broken_pipe == BrokenPipe::kStopRequest;
  try {
    ForEachSignalTaken(
        [](int signal_number) { InstallSignalHandler(signal_number, OnStopSignal, SA_RESTART); });
  } catch (...) {
    GiveBack();
    throw;
  }
}

StopRequests::~StopRequests() { GiveBack(); }

WakeHandle StopRequests::Wake() const { return wake_pipe[0]; }

}  // namespace relay::os
