#pragma once

// The commands the bridge sends a board, each with what the board's reply
// must say for it to count as done.

#include <optional>
#include <vector>

#include "bridge/bridge_config.h"
#include "bridge/power_payload.h"
#include "protocol/relay_report.h"
#include "protocol/reply_goal.h"

namespace relay::bridge {

// The status request, done once every relay has been reported.
Goal StatusGoal();

// What a command on a relay's topic sends. A toggle switches the relay to
// the other state than the board last reported; nothing when it has not
// reported one.
std::optional<Goal> RelayGoal(int relay, PowerRequest request, const RelayReport& known);

// What power_on sends before the status request: nothing for keep.
std::vector<Goal> PowerOnGoals(const PowerOn& power_on);

}  // namespace relay::bridge
