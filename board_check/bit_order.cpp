/*
 * Describes which status bit belongs to which relay and compares that with the window's order.
 * OrderOf builds an order only from four different single bits; the wording functions rely on
 * this, since they turn a bit into a number by counting its trailing zeros. OrderWords tries the
 * mirrored form first, then swapped pairs, then bit by bit.
 */
#include "board_check/bit_order.h"

#include <bit>
#include <vector>

#include "board_check/fill_in.h"
#include "board_check/translation.h"

namespace relay::board_check {
namespace {

// The relay the window reads a single bit as.
int WindowRelayOf(RelayMask bit) { return 3 - std::countr_zero(static_cast<unsigned>(bit)); }

// Pairs of relays that took each other's bit; nothing when the order is not
// made of such pairs alone.
std::optional<std::vector<std::string>> SwappedPairs(const BitOrder& order) {
  std::vector<std::string> pairs;
  for (int relay = 0; relay < kRelayCount; ++relay) {
    const int other = WindowRelayOf(order.bit_of_relay[static_cast<std::size_t>(relay)]);
    if (other == relay) continue;
    // A swap needs the other relay to hold this one's bit in return. With relay 0 on bit 2 and
    // relay 1 on bit 1, relay 0 reads as relay 1, but relay 1 does not hold bit 3, so the order is
    // not made of pairs.
    if (order.bit_of_relay[static_cast<std::size_t>(other)] != WindowBit(relay))
      return std::nullopt;
    // Each pair is met from both sides; it is listed once, from its lower relay.
    if (relay < other)
      pairs.push_back(
          FillIn(Tr("relays {0} and {1} swapped"), {std::to_string(relay), std::to_string(other)}));
  }
  return pairs;
}

}  // namespace

BitOrder BitOrder::Window() {
  BitOrder order;
  for (int relay = 0; relay < kRelayCount; ++relay)
    order.bit_of_relay[static_cast<std::size_t>(relay)] = WindowBit(relay);
  return order;
}

bool BitOrder::IsWindows() const { return bit_of_relay == Window().bit_of_relay; }

bool BitOrder::IsMirrored() const {
  for (int relay = 0; relay < kRelayCount; ++relay)
    if (bit_of_relay[static_cast<std::size_t>(relay)] != WindowBit(3 - relay)) return false;
  return true;
}

// On a mirrored board relay 0 is bit 0, so a board mask of 0b0001 becomes 0b1000. Bits that belong
// to no relay are dropped.
RelayMask BitOrder::ToWindowMask(RelayMask board_mask) const {
  RelayMask mask = 0;
  for (int relay = 0; relay < kRelayCount; ++relay)
    if ((board_mask & bit_of_relay[static_cast<std::size_t>(relay)]) != 0)
      mask = static_cast<RelayMask>(mask | WindowBit(relay));
  return mask;
}

std::optional<BitOrder> OrderOf(const std::array<RelayMask, kRelayCount>& seen) {
  RelayMask all = 0;
  for (const RelayMask bit : seen) {
    // A mask of zero or of several bits fails the count; a bit already in `all` was taken by an
    // earlier relay.
    if (std::popcount(static_cast<unsigned>(bit)) != 1 || (all & bit) != 0) return std::nullopt;
    all = static_cast<RelayMask>(all | bit);
  }
  return BitOrder{seen};
}

std::string OrderWords(const BitOrder& order) {
  // Tested first because a mirrored order is also two swaps, 0 with 3 and 1 with 2, and would
  // otherwise be described as those.
  if (order.IsMirrored()) return Tr("mirrored (bit 0 is relay 0, bit 3 is relay 3)");
  if (const auto pairs = SwappedPairs(order)) return JoinWithAnd(*pairs);
  std::vector<std::string> bits;
  for (int relay = 0; relay < kRelayCount; ++relay) {
    const int bit = std::countr_zero(static_cast<unsigned>(order.bit_of_relay[relay]));
    bits.push_back(
        FillIn(Tr("bit {0} is relay {1}"), {std::to_string(bit), std::to_string(relay)}));
  }
  return FillIn(Tr("in another order ({0})"), {JoinWithAnd(bits)});
}

std::string WindowEffect(const BitOrder& order) {
  std::vector<std::string> misplaced;
  for (int relay = 0; relay < kRelayCount; ++relay) {
    const int shown = WindowRelayOf(order.bit_of_relay[static_cast<std::size_t>(relay)]);
    if (shown != relay)
      misplaced.push_back(FillIn(Tr("relay {0} where relay {1} is"),
                                 {std::to_string(shown), std::to_string(relay)}));
  }
  if (misplaced.empty()) return {};
  return FillIn(Tr("the window will show {0}"), {JoinWithAnd(misplaced)});
}

}  // namespace relay::board_check
