#pragma once

// The order of the relays' bits in a board's status byte, as switching one
// relay at a time shows it, and what the window makes of an order other
// than its own (mask bit 3 is relay 0).

#include <array>
#include <optional>
#include <string>

#include "board_check/relay_mask.h"

namespace relay::board_check {

struct BitOrder {
  std::array<RelayMask, kRelayCount> bit_of_relay{};  // one bit each, all different

  // The window's: bit 3 is relay 0 ... bit 0 is relay 3.
  static BitOrder Window();
  bool IsWindows() const;
  // Bit 0 is relay 0 ... bit 3 is relay 3.
  bool IsMirrored() const;
  // The board's status mask with each relay's bit where the window reads it.
  RelayMask ToWindowMask(RelayMask board_mask) const;
};

// The order the four bits seen stand for; nothing unless each is one bit and
// no two are the same.
std::optional<BitOrder> OrderOf(const std::array<RelayMask, kRelayCount>& seen);

// What the order is, in words: "mirrored (bit 0 is relay 0)", "relays 1 and
// 2 swapped", or the bits one by one.
std::string OrderWords(const BitOrder& order);
// "the window will show relay 3 where relay 0 is, ..." for every relay the
// window puts elsewhere.
std::string WindowEffect(const BitOrder& order);

}  // namespace relay::board_check
