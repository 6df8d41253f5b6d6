/*
 * Drops input received but not yet read, leaving output alone; an interrupted tcflush is repeated,
 * and a final result other than 0 gives false.
 */
#include <termios.h>

#include "os/posix/retry_on_interrupt.h"
#include "relayctl/discard_input.h"

namespace relay::relayctl {

bool DiscardPendingInput(relay::serial::PortHandle port) {
  const int fd = static_cast<int>(port);
  return relay::os::RetryOnInterrupt([&] { return ::tcflush(fd, TCIFLUSH); }) == 0;
}

}  // namespace relay::relayctl
