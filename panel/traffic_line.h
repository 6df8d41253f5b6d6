#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/direction.h"

namespace relay::panel {

// Appends one line of the traffic record, line break included:
//
//   2026-12-15T10:00:00.123Z RX 40 52 30 31  @R01
//
// the UTC time of the line's first byte to the millisecond, TX or RX, each
// byte as two upper-case hex digits, two spaces, and the bytes again as text
// with everything outside printable ASCII (0x20 to 0x7E) shown as '.'.
void AppendTrafficLine(std::string& out, Direction direction,
                       std::chrono::system_clock::time_point first_byte,
                       std::span<const std::uint8_t> bytes);

}  // namespace relay::panel
