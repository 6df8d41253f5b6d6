// A crash and exit() handed the remembered port's release. A crash on
// Windows is a structured exception that nothing handled (an access
// violation, an illegal instruction, a division by zero), or abort().
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include "serial/last_resort_release.h"
#include "serial/win32/system_calls.h"

namespace serial {
namespace {

LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

// The crash then goes on as it would have: to the filter installed before,
// or to the system's report.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  ReleaseRememberedPort();
  return previous_filter != nullptr ? previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal_number) {
  ReleaseRememberedPort();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void ReleaseAtExit() { ReleaseRememberedPort(); }

}  // namespace

void ReleaseRememberedPortOnCrashAndExit() {
  previous_filter = ::SetUnhandledExceptionFilter(OnUnhandledException);
  if (std::signal(SIGABRT, OnAbort) == SIG_ERR)
    throw std::system_error(errno, std::generic_category(), "signal");
  if (std::atexit(ReleaseAtExit) != 0)
    throw std::system_error(std::make_error_code(std::errc::not_enough_memory), "atexit");
}

}  // namespace serial
