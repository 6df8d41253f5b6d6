#include <termios.h>

#include "relayctl/discard_input.h"
#include "serial/retry_on_interrupt.h"

namespace relayctl {

bool DiscardPendingInput(serial::PortHandle port) {
  const int fd = static_cast<int>(port);
  return serial::RetryOnInterrupt([&] { return ::tcflush(fd, TCIFLUSH); }) == 0;
}

}  // namespace relayctl
