/*
 * Turns console events into signal numbers for one stored function, set before the handler is
 * registered and cleared after it is removed.
 */
#include "serial/win32/console_stop_requests.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <system_error>

#include "serial/last_resort_release.h"

namespace relay::serial::win32 {

namespace {

std::atomic<void (*)(int)> noted{nullptr};

void Note(int signal_number) {
  // Loaded once, so a removal between the test and the call cannot make it call null.
  if (void (*note)(int) = noted.load(); note != nullptr) note(signal_number);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      Note(SIGINT);
      // TRUE ends the handling here, so the default handler does not end the process.
      return TRUE;
    case CTRL_BREAK_EVENT:
      Note(SIGBREAK);
      return TRUE;
    default:
      Note(SIGTERM);
      ReleaseRememberedPort();
      return FALSE;
  }
}

}  // namespace

void InstallConsoleStopHandler(void (*note)(int signal_number)) {
  noted.store(note);
  if (!::SetConsoleCtrlHandler(OnConsoleEvent, TRUE))
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "SetConsoleCtrlHandler");
}

void RemoveConsoleStopHandler() noexcept {
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  noted.store(nullptr);
}

}  // namespace relay::serial::win32
