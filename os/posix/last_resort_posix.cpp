// The crash signals and exit() handed the last-resort action.
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "os/last_resort.h"
#include "os/posix/signal_handler.h"

namespace relay::os {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Set once at start, before any handler can run.
LastResortAction last_resort_action = nullptr;

// The handler is reset on entry, so raising the signal again ends the
// program as the signal would have, core dump included.
void OnCrashSignal(int signal_number) {
  RunLastResort();
  ::raise(signal_number);
}

}  // namespace

void RunLastResort() noexcept {
  if (last_resort_action != nullptr) last_resort_action();
}

void SetLastResort(LastResortAction action) {
  last_resort_action = action;
  for (const int signal_number : kCrashSignals)
    InstallSignalHandler(signal_number, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
  if (std::atexit(RunLastResort) != 0)
    throw std::system_error(std::make_error_code(std::errc::not_enough_memory), "atexit");
}

}  // namespace relay::os
