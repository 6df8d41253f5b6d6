#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace relay::serial {

enum class Parity { kNone, kOdd, kEven, kMark, kSpace };
enum class StopBits { kOne, kOneAndHalf, kTwo };

// The line as a mode text describes it.
struct LineMode {
  std::uint32_t baud = 0;
  Parity parity = Parity::kNone;
  int data_bits = 8;
  StopBits stop_bits = StopBits::kOne;
  friend bool operator==(const LineMode&, const LineMode&) = default;
};

// Reads "<baud>,<parity>,<data bits>,<stop bits>", such as "115200,N,8,1":
// any positive decimal baud rate that fits 32 bits, parity N/O/E/M/S in either
// case, 5 to 8 data bits, 1, 1.5 or 2 stop bits; blanks around a field are
// allowed. Anything else does not parse, and the line is then left alone.
std::optional<LineMode> ParseModeText(std::string_view text);

}  // namespace relay::serial
