#include <signal.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "os/posix/signal_handler.h"
#include "relayctl/process_endings.h"
#include "serial/last_resort_release.h"

namespace relay::relayctl {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "written from signal handlers");

void OnStopSignal(int signal_number) {
  int none = 0;
  stop_signal.compare_exchange_strong(none, signal_number);
}

}  // namespace

// Calls the signal interrupts carry on (the port layer retries its own);
// the commands look at the note after every read of the port, so a stop
// takes effect within a read time-out or two.
void InstallProcessEndings() {
  for (const int signal_number : kStopSignals)
    relay::os::InstallSignalHandler(signal_number, OnStopSignal, SA_RESTART);
  relay::serial::ReleaseRememberedPortAsLastResort();
}

int StopSignal() { return stop_signal.load(); }

}  // namespace relay::relayctl
