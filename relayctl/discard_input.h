#pragma once

#include "serial/serial_port.h"

namespace relay::relayctl {

// Drops what the port received before now and nobody read: replies to an
// earlier program's commands, statuses the board sent while the port sat
// unread. None of them answers a command relayctl is about to send, and
// `watch` would print them as arriving now. False when the port refuses.
//
// The port layer has no such call, as the window never discards a byte; it
// lives here, one file per platform like the layer's own.
bool DiscardPendingInput(relay::serial::PortHandle port);

}  // namespace relay::relayctl
