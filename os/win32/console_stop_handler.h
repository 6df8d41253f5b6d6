#pragma once

// The handler that StopRequests installs for a console's requests, named so
// that a test can hand it the events that Wine cannot send (Ctrl+Break, the
// console's close).

// WIN32_LEAN_AND_MEAN and NOMINMAX come from relay_os.
#include <windows.h>

namespace relay::os {

// TRUE for Ctrl+C and Ctrl+Break, which are only noted; FALSE for the
// console's close, log-off and shut-down, after which the system ends the
// process.
BOOL WINAPI HandleConsoleStopEvent(DWORD event);

}  // namespace relay::os
