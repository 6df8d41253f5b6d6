#pragma once

#include <string>

#include "bridge/bridge_config.h"

namespace relay::bridge {

// What the bridge would do with `config`, for --check-config: the broker and
// how it is reached, and each board with its device and topics. The
// password is never shown, only where it comes from.
std::string CheckReport(const BridgeConfig& config);

}  // namespace relay::bridge
