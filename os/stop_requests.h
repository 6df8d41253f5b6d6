#pragma once

// Requests from outside to end the program. The first is kept and wakes the
// program's loop through the handle the loop watches (a loop that watches
// none asks between two of its steps instead); the program then lets go of
// what it holds as on any normal end, and exits with 128 + the request's
// signal number.
//
// What counts as a request:
// - POSIX: the signals SIGTERM, SIGINT, SIGHUP and SIGQUIT, and SIGPIPE for a
//   program that asks for it (one whose output's reader may go away).
// - Windows: a console's Ctrl+C and Ctrl+Break, as SIGINT and SIGBREAK.
//   Closing the console (and logging off or shutting down, where the system
//   tells console programs) ends the process as soon as the handler returns,
//   so it counts as SIGTERM and the last-resort action (os/last_resort.h)
//   runs from the handler itself. Only a program with a console gets these:
//   a console program, or a window program that joined the console that
//   started it (before constructing this, since joining a console forgets
//   the handlers installed).
// - Either: the program's own note that its window's display is gone. That
//   is no signal, so the exit status stays what the loop returns.
//
// What a window gets from its system besides: a Windows window is asked to
// close with WM_CLOSE (its close button, Alt+F4, the task bar), a Linux
// window through the toolkit's close (the window manager's or compositor's
// close button); each reaches the window's own close handler and is no
// request here. X11 also lets others destroy the window under the program,
// which the window notes as its lost display. A lost connection to the
// display ends the program by exit() inside the toolkit, which only the
// last resort sees.

#include <cstdint>

namespace relay::os {

// What a loop waits on: on POSIX a descriptor, readable from the first
// request on (for poll() or a socket notifier); on Windows the HANDLE of an
// event, signalled from the first request on (for the Wait functions).
using WakeHandle = std::intptr_t;

// Whether SIGPIPE is a stop request or keeps its default action (POSIX).
enum class BrokenPipe { kDefaultAction, kStopRequest };

class StopRequests {
 public:
  // Takes the requests; only one object may exist at a time. Throws
  // std::system_error when the wake handle or a handler cannot be set up.
  explicit StopRequests(BrokenPipe broken_pipe = BrokenPipe::kDefaultAction);
  // Gives the requests back to the system's default actions.
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  WakeHandle Wake() const;

  // For a window whose display went: a request like the others, that wakes
  // the loop unless one came before. From any thread.
  void NoteDisplayLost() noexcept;

  // Whether a request has come; from any thread, cheap enough to ask
  // between two reads.
  bool Requested() const noexcept;
  // The first request's signal number; 0 while none came, or when the first
  // was no signal.
  int Signal() const noexcept;
  // What the program returns: 128 + Signal() when a signal ended it, else
  // what its loop returned.
  int ExitStatus(int loop_status) const noexcept;
};

}  // namespace relay::os
