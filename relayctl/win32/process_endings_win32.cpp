// The console's stop requests as relayctl's stop signals. Ctrl+C and
// Ctrl+Break are noted like SIGINT and SIGBREAK; the command lets the port go
// at its next look and the program exits with 128 + the number, as on POSIX.
// Closing the console window, logging off or shutting down end the process
// as soon as the handler returns, so the port's settings are put back from
// the handler itself.
#include <atomic>

#include "relayctl/process_endings.h"
#include "serial/last_resort_release.h"
#include "serial/win32/console_stop_requests.h"

namespace relay::relayctl {
namespace {

std::atomic<int> stop_signal{0};

void Note(int signal_number) {
  int none = 0;
  stop_signal.compare_exchange_strong(none, signal_number);
}

}  // namespace

void InstallProcessEndings() {
  relay::serial::win32::InstallConsoleStopHandler(Note);
  relay::serial::ReleaseRememberedPortAsLastResort();
}

int StopSignal() { return stop_signal.load(); }

}  // namespace relay::relayctl
