// The console's stop requests as relayctl's stop signals. Ctrl+C and
// Ctrl+Break are noted like SIGINT and SIGBREAK; the command lets the port go
// at its next look and the program exits with 128 + the number, as on POSIX.
// Closing the console window, logging off or shutting down end the process
// as soon as the handler returns, so the port's settings are put back from
// the handler itself.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <system_error>

#include "relayctl/process_endings.h"
#include "serial/last_resort_release.h"

namespace relayctl {
namespace {

std::atomic<int> stop_signal{0};

void Note(int signal_number) {
  int none = 0;
  stop_signal.compare_exchange_strong(none, signal_number);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      Note(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      Note(SIGBREAK);
      return TRUE;
    default:
      Note(SIGTERM);
      serial::ReleaseRememberedPort();
      return FALSE;
  }
}

}  // namespace

void InstallProcessEndings() {
  if (!::SetConsoleCtrlHandler(OnConsoleEvent, TRUE))
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "SetConsoleCtrlHandler");
  serial::ReleaseRememberedPortOnCrashAndExit();
}

int StopSignal() { return stop_signal.load(); }

}  // namespace relayctl
