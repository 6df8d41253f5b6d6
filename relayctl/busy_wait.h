#pragma once

// Waiting for a port that another program holds (the window, another
// relayctl, a terminal program): the rigs that call relayctl arrive at the
// same moment as a person or a poll, and should queue rather than fail.

#include <chrono>
#include <functional>
#include <system_error>

#include "relayctl/exchange.h"

namespace relay::relayctl {

// Runs `attempt` until it does not fail with device_or_resource_busy, until
// `wait` has passed since the first try, or until stopped; returns what the
// last attempt said. Sleeps between tries, a little longer each time up to a
// tenth of a second, so that a long wait costs no processor time to speak of
// and a short hold is still noticed soon after it ends.
std::error_code RetryWhileBusy(const std::function<std::error_code()>& attempt,
                               std::chrono::milliseconds wait, const StopRequested& stop);

}  // namespace relay::relayctl
