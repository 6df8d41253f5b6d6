#include "board_check/bit_order.h"

#include <gtest/gtest.h>

namespace relay::board_check {
namespace {

// The bit each relay's switching set in a board's status, relay 0 first.
using Seen = std::array<RelayMask, kRelayCount>;

TEST(BitOrder, TakesOnlyOneDistinctBitPerRelay) {
  EXPECT_TRUE(OrderOf({8, 4, 2, 1}).has_value());
  EXPECT_FALSE(OrderOf({8, 4, 2, 0}).has_value());  // a relay that changed nothing
  EXPECT_FALSE(OrderOf({8, 4, 3, 1}).has_value());  // one that changed two bits
  EXPECT_FALSE(OrderOf({8, 8, 2, 1}).has_value());  // two on the same bit
}

TEST(BitOrder, NamesWhatTheWindowMakesOfEachOrder) {
  const struct {
    Seen seen;
    bool windows;
    std::string words;
    std::string effect;
  } kCases[] = {
      {{8, 4, 2, 1}, true, "", ""},
      {{1, 2, 4, 8},
       false,
       "mirrored (bit 0 is relay 0, bit 3 is relay 3)",
       "the window will show relay 3 where relay 0 is, relay 2 where relay 1 is, relay 1 where "
       "relay 2 is and relay 0 where relay 3 is"},
      {{8, 2, 4, 1},
       false,
       "relays 1 and 2 swapped",
       "the window will show relay 2 where relay 1 is and relay 1 where relay 2 is"},
      {{4, 8, 1, 2},
       false,
       "relays 0 and 1 swapped and relays 2 and 3 swapped",
       "the window will show relay 1 where relay 0 is, relay 0 where relay 1 is, relay 3 where "
       "relay 2 is and relay 2 where relay 3 is"},
      {{4, 2, 8, 1},
       false,
       "in another order (bit 2 is relay 0, bit 1 is relay 1, bit 3 is relay 2 and bit 0 is "
       "relay 3)",
       "the window will show relay 1 where relay 0 is, relay 2 where relay 1 is and relay 0 "
       "where relay 2 is"},
  };
  for (const auto& c : kCases) {
    const std::optional<BitOrder> order = OrderOf(c.seen);
    ASSERT_TRUE(order.has_value()) << c.words;
    EXPECT_EQ(order->IsWindows(), c.windows);
    if (!c.windows) {
      EXPECT_EQ(OrderWords(*order), c.words);
    }
    EXPECT_EQ(WindowEffect(*order), c.effect);
  }
}

// What the board's status means in the window's layout, read in its own
// order: the state the relays are really in.
TEST(BitOrder, ReadsABoardsMaskInItsOwnOrder) {
  const BitOrder mirrored = *OrderOf({1, 2, 4, 8});
  EXPECT_EQ(mirrored.ToWindowMask(0b0011), 0b1100);  // bits 0 and 1: relays 0 and 1
  EXPECT_EQ(mirrored.ToWindowMask(0), 0);
  EXPECT_EQ(mirrored.ToWindowMask(0b1111), 0b1111);
  EXPECT_EQ(BitOrder::Window().ToWindowMask(0b1010), 0b1010);
  EXPECT_TRUE(mirrored.IsMirrored());
  EXPECT_FALSE(BitOrder::Window().IsMirrored());
}

}  // namespace
}  // namespace relay::board_check
