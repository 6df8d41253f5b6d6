#pragma once

// The running bridge: every board of the configuration on the broker, until
// a stop signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT) ends it. Each board is
// then let go as it was found and said "Offline".

#include <string>

#include "bridge/bridge_config.h"

namespace relay::bridge {

// The program's exit status: 0 after a stop signal, 1 when the bridge could
// not start at all (said on standard error).
int RunBridge(const BridgeConfig& config, const std::string& version);

}  // namespace relay::bridge
