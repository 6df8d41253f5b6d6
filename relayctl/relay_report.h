#pragma once

#include <array>
#include <optional>

#include "protocol/relay_panel.h"

namespace relay::relayctl {

// What the board's replies said about each relay; nothing for a relay no
// reply has mentioned. relayctl keeps no state of its own beyond this.
using RelayReport = std::array<std::optional<relay::RelayState>, relay::kRelayCount>;

// Every relay `later` mentions takes the state it gives; the others keep theirs.
inline void Merge(RelayReport& into, const RelayReport& later) {
  for (std::size_t relay = 0; relay < into.size(); ++relay)
    if (later[relay]) into[relay] = later[relay];
}

}  // namespace relay::relayctl
