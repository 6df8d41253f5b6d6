#pragma once

#include <cstdint>

namespace relay {

// Which way bytes went on the line: sent by the panel or received from the board.
enum class Direction : std::uint8_t { kSent, kReceived };

}  // namespace relay
