/*
 * Compares the relay states gathered from replies with a goal, relay by relay. A relay that no
 * reply has mentioned can leave a goal neither fulfilled nor contradicted.
 */
#include "protocol/reply_goal.h"

#include <optional>

namespace relay {
namespace {

using Want = Goal::Want;

bool Satisfies(Want want, const std::optional<RelayState>& state) {
  switch (want) {
    case Want::kNothing:
      return true;
    case Want::kAnyState:
      return state.has_value();
    case Want::kOn:
      return state == RelayState::kOn;
    case Want::kOff:
      return state == RelayState::kOff;
  }
  return false;
}

}  // namespace

bool Fulfils(const RelayReport& relays, const Goal& goal) {
  for (std::size_t relay = 0; relay < relays.size(); ++relay)
    if (!Satisfies(goal.wants[relay], relays[relay])) return false;
  return true;
}

bool Contradicts(const RelayReport& relays, const Goal& goal) {
  for (std::size_t relay = 0; relay < relays.size(); ++relay) {
    const Want want = goal.wants[relay];
    // Only a definite want can be contradicted: with kOn wanted, a reported kOff gives true, while
    // no report gives false.
    if ((want == Want::kOn || want == Want::kOff) && relays[relay].has_value() &&
        !Satisfies(want, relays[relay]))
      return true;
  }
  return false;
}

}  // namespace relay
