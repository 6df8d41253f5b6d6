#pragma once

// A console's stop requests for the window program. relay-panel.exe has no
// console of its own, but one that started it (a command prompt, a script,
// Wine in a terminal) can still ask it to stop: it joins that console, so
// Ctrl+C and Ctrl+Break close the window as its close button does, releasing
// the port, and the program exits with 128 + SIGINT or SIGBREAK, as relayctl.
// Closing that console, logging off or shutting down end the process as soon
// as the handler returns, so the port is put back from the handler itself.

#include <windows.h>

namespace relay::app {

class ConsoleStop {
 public:
  // Installs the handler; only one object may exist at a time. Throws
  // std::system_error when it cannot.
  ConsoleStop();
  ~ConsoleStop();
  ConsoleStop(const ConsoleStop&) = delete;
  ConsoleStop& operator=(const ConsoleStop&) = delete;

  // The window a stop request closes; a request that came before is acted
  // on now.
  void SetWindow(HWND window);
  // What the program returns: 128 + the request's signal when one ended it.
  int ExitStatus(int loop_status) const;
};

}  // namespace relay::app
