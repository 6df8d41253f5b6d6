// The crash signals and exit() handed the remembered port's release.
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "serial/last_resort_release.h"
#include "serial/posix/signal_handler.h"

namespace serial {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The handler is reset on entry, so raising the signal again ends the
// program as the signal would have, core dump included.
void OnCrashSignal(int signal_number) {
  ReleaseRememberedPort();
  ::raise(signal_number);
}

void ReleaseAtExit() { ReleaseRememberedPort(); }

}  // namespace

void ReleaseRememberedPortOnCrashAndExit() {
  for (const int signal_number : kCrashSignals)
    posix::InstallSignalHandler(signal_number, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
  if (std::atexit(ReleaseAtExit) != 0)
    throw std::system_error(std::make_error_code(std::errc::not_enough_memory), "atexit");
}

}  // namespace serial
