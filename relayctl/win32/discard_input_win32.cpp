#include <windows.h>

#include "relayctl/discard_input.h"

namespace relay::relayctl {

// Drops bytes received but not yet read; waiting output and pending reads stay.
bool DiscardPendingInput(relay::serial::PortHandle port) {
  return ::PurgeComm(reinterpret_cast<HANDLE>(port), PURGE_RXCLEAR) != 0;
}

}  // namespace relay::relayctl
