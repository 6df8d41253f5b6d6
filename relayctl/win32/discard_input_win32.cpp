/*
 * Empties the driver's input buffer; pending reads and unsent output are left alone.
 */
#include <windows.h>

#include "relayctl/discard_input.h"

namespace relayctl {

bool DiscardPendingInput(serial::PortHandle port) {
  return ::PurgeComm(reinterpret_cast<HANDLE>(port), PURGE_RXCLEAR) != 0;
}

}  // namespace relayctl
