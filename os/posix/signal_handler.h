#pragma once

#include <signal.h>

#include <cerrno>
#include <system_error>

namespace relay::os {

// Installs `handler` for `signal_number` with `flags` and no other signal
// blocked while it runs. Throws std::system_error when the system refuses.
inline void InstallSignalHandler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  if (::sigaction(signal_number, &action, nullptr) != 0)
    throw std::system_error(errno, std::generic_category(), "sigaction");
}

}  // namespace relay::os
