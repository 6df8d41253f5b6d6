#pragma once

// Requests from outside to end the program, noted where an event loop can pick
// them up. On POSIX these are the stop signals SIGTERM, SIGINT, SIGHUP and
// SIGQUIT: an async-signal-safe handler writes each one's number into a pipe,
// whose reading end the loop watches. Windows sends a window program no such
// requests (it asks the window to close, and the window toolkit turns that
// into a close of the window), so there nothing is installed and there is no
// descriptor to watch.

namespace relay::os {

class StopSignals {
 public:
  // Installs the handlers; only one object may exist at a time. Throws
  // std::system_error when the pipe or a handler cannot be set up.
  StopSignals();
  // Puts the signals' default actions back.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Readable once a stop signal has come; -1 where there is none to watch.
  int Descriptor() const;

  // Empties the descriptor; the first signal among those taken, 0 for none.
  int Take();
};

}  // namespace relay::os
