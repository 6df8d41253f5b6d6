/*
 * Drops bytes received but not yet read, starting again when a signal interrupts the call.
 */
#include <termios.h>

#include "os/posix/retry_on_interrupt.h"
#include "relayctl/discard_input.h"

namespace relayctl {

bool DiscardPendingInput(serial::PortHandle port) {
  const int fd = static_cast<int>(port);
  return os::RetryOnInterrupt([&] { return ::tcflush(fd, TCIFLUSH); }) == 0;
}

}  // namespace relayctl
