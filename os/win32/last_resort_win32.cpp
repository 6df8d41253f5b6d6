// A crash and exit() handed the last-resort action. A crash on Windows is a
// structured exception that nothing handled (an access violation, an illegal
// instruction, a division by zero), or abort().
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include "os/last_resort.h"

namespace relay::os {
namespace {

// Set once at start, before anything can crash.
LastResortAction last_resort_action = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

// The crash then goes on as it would have: to the filter installed before,
// or to the system's report.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  RunLastResort();
  return previous_filter != nullptr ? previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal_number) {
  RunLastResort();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void RunLastResort() noexcept {
  if (last_resort_action != nullptr) last_resort_action();
}

void SetLastResort(LastResortAction action) {
  last_resort_action = action;
  previous_filter = ::SetUnhandledExceptionFilter(OnUnhandledException);
  if (std::signal(SIGABRT, OnAbort) == SIG_ERR)
    throw std::system_error(errno, std::generic_category(), "signal");
  if (std::atexit(RunLastResort) != 0)
    throw std::system_error(std::make_error_code(std::errc::not_enough_memory), "atexit");
}

}  // namespace relay::os
