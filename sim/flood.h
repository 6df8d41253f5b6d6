#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/board_logic.h"

namespace sim {

inline constexpr std::uint64_t kDefaultFloodSeed = 0x5EED'B0A2D;

// A burst of board output for load tests: reply frames with printable noise
// between them, and not one CR or LF, so a receiver cannot lean on lines.
// Noise never holds '@' and frames never carry a status of mask 0, so the
// only frames a recogniser can find are the ones placed here; the first is
// an absolute one (status or all-on/all-off), so the final state does not
// depend on what the receiver showed before.
struct Flood {
  std::string bytes;
  // The relays as the last frame leaves them (frames are never cut); the
  // starting mask when no frame fits.
  RelayMask final_mask = 0;
};

// The same size, start and seed always give the same bytes.
Flood MakeFlood(std::size_t size, RelayMask start, std::uint64_t seed = kDefaultFloodSeed);

}  // namespace sim
