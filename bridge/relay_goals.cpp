/*
 * Turns requests into Goals, each pairing a command with the states wanted of the relays.
 * AllRelays and Switch build them for the whole board and for one relay; the public functions
 * choose between these by request or by power-on setting.
 */
#include "bridge/relay_goals.h"

#include "protocol/command_set.h"

namespace relay::bridge {
namespace {

using Want = Goal::Want;

Goal AllRelays(std::string_view command, Want want) {
  Goal goal{.command = command};
  goal.wants.fill(want);
  return goal;
}

Goal Switch(int relay, bool on) {
  // Only this relay's want is set; at() throws when the relay is out of range.
  Goal goal{.command = on ? commands::RelayOn(relay) : commands::RelayOff(relay)};
  goal.wants.at(static_cast<std::size_t>(relay)) = on ? Want::kOn : Want::kOff;
  return goal;
}

}  // namespace

Goal StatusGoal() { return AllRelays(commands::kStatus, Want::kAnyState); }

std::optional<Goal> RelayGoal(int relay, PowerRequest request, const RelayReport& known) {
  const auto index = static_cast<std::size_t>(relay);
  switch (request) {
    case PowerRequest::kOn:
      return Switch(relay, true);
    case PowerRequest::kOff:
      return Switch(relay, false);
    case PowerRequest::kToggle:
      // A toggle is sent as an explicit on or off, so it needs a known state: a relay known to be
      // on gives RelayOff, an unknown one gives no goal.
      if (!known.at(index)) return std::nullopt;
      return Switch(relay, *known[index] == RelayState::kOff);
    case PowerRequest::kQuery:
      break;
  }
  // Sends the same command as StatusGoal, but sets a want for the asked relay alone.
  Goal status{.command = commands::kStatus};
  status.wants.at(index) = Want::kAnyState;
  return status;
}

std::vector<Goal> PowerOnGoals(const PowerOn& power_on) {
  switch (power_on.kind) {
    case PowerOn::Kind::kKeep:
      return {};
    case PowerOn::Kind::kAllOff:
      return {AllRelays(commands::kAllOff, Want::kOff)};
    case PowerOn::Kind::kAllOn:
      return {AllRelays(commands::kAllOn, Want::kOn)};
    case PowerOn::Kind::kEach:
      break;
  }
  std::vector<Goal> goals;
  for (int relay = 0; relay < kRelayCount; ++relay)
    goals.push_back(Switch(relay, power_on.each[static_cast<std::size_t>(relay)]));
  return goals;
}

}  // namespace relay::bridge
