// The stop signals through a pipe: the handler only writes the signal's
// number, the one thing a handler can do safely, and the loop reads it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "os/posix/retry_on_interrupt.h"
#include "os/posix/signal_handler.h"
#include "os/stop_signals.h"

namespace relay::os {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The pipe from the handler to the loop.
int stop_pipe[2] = {-1, -1};

void OnStopSignal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<std::uint8_t>(signal_number);
  // A full pipe already holds a stop request: dropping this one loses nothing.
  [[maybe_unused]] const ssize_t ignored = ::write(stop_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

StopSignals::StopSignals() {
  if (::pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  for (const int signal_number : kStopSignals)
    InstallSignalHandler(signal_number, OnStopSignal, SA_RESTART);
}

StopSignals::~StopSignals() {
  for (const int signal_number : kStopSignals) ::signal(signal_number, SIG_DFL);
  ::close(stop_pipe[0]);
  ::close(stop_pipe[1]);
  stop_pipe[0] = stop_pipe[1] = -1;
}

int StopSignals::Descriptor() const { return stop_pipe[0]; }

int StopSignals::Take() {
  int first = 0;
  std::uint8_t byte = 0;
  while (RetryOnInterrupt([&] { return ::read(stop_pipe[0], &byte, 1); }) == 1) {
    if (first == 0) first = byte;
  }
  return first;
}

}  // namespace relay::os
