#include "app/win32/starting_console.h"

#include <windows.h>

namespace relay::app {

void JoinStartingConsole() noexcept {
  ::AttachConsole(ATTACH_PARENT_PROCESS);
  // A process started as a window program, or in a new process group, may
  // have Ctrl+C turned off; it is wanted here.
  ::SetConsoleCtrlHandler(nullptr, FALSE);
}

}  // namespace relay::app
