#pragma once

#include <array>
#include <optional>

#include "protocol/relay_panel.h"

namespace relay {

// What the board's replies said about each relay; nothing for a relay no
// reply has mentioned. The programs keep no relay state beyond this.
using RelayReport = std::array<std::optional<RelayState>, kRelayCount>;

// Every relay `later` mentions takes the state it gives; the others keep theirs.
inline void Merge(RelayReport& into, const RelayReport& later) {
  for (std::size_t relay = 0; relay < into.size(); ++relay)
    if (later[relay]) into[relay] = later[relay];
}

}  // namespace relay
