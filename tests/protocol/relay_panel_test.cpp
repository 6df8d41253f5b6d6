/*
 * Drives a panel of four relay slots and checks the captions and lamps that result. A caption
 * names what a press would do, so it reads "ON" while the relay is off. The panel tells whether a
 * relay is off by reading that caption back, so a changed caption changes the answer.
 */
#include "protocol/relay_panel.h"

#include <gtest/gtest.h>

#include "tests/support/fake_relay_slot.h"

namespace relay {
namespace {

using testing::FakeRelayPanel;

TEST(RelayPanel, FreshPanelShowsEveryRelayOff) {
  FakeRelayPanel p;
  EXPECT_EQ(p.Shown(), "0000");
  for (int r = 0; r < kRelayCount; ++r) EXPECT_TRUE(p.panel.IsShownOff(r));
}

TEST(RelayPanel, ShowOnTouchesOnlyItsOwnSlotInCaptionOnLampOffLampOrder) {
  FakeRelayPanel p;
  p.panel.ShowOn(2);
  EXPECT_EQ(p.Shown(), "0010");
  EXPECT_EQ(p.slots[2].writes,
            (std::vector<std::string>{"caption=OFF", "on-lamp shown", "off-lamp hidden"}));
  for (int r : {0, 1, 3}) EXPECT_TRUE(p.slots[r].writes.empty()) << r;
  p.panel.ShowOff(2);
  // The first three writes came from ShowOn, so the comparison starts after them.
  EXPECT_EQ(std::vector<std::string>(p.slots[2].writes.begin() + 3, p.slots[2].writes.end()),
            (std::vector<std::string>{"caption=ON", "on-lamp hidden", "off-lamp shown"}));
}

// Showing sets a state and does not toggle it, so a repeated call must not flip the relay back.
TEST(RelayPanel, RepeatedShowLeavesTheSlotAsItWas) {
  FakeRelayPanel p;
  p.panel.ShowOn(1);
  p.panel.ShowOn(1);
  EXPECT_EQ(p.Shown(), "0100");
  p.panel.ShowOff(1);
  p.panel.ShowOff(1);
  EXPECT_EQ(p.Shown(), "0000");
}

TEST(RelayPanel, ShowAllThenOneOff) {
  FakeRelayPanel p;
  p.panel.ShowAll(RelayState::kOn);
  EXPECT_EQ(p.Shown(), "1111");
  p.panel.ShowOff(0);
  EXPECT_EQ(p.Shown(), "0111");
  p.panel.ShowAll(RelayState::kOff);
  EXPECT_EQ(p.Shown(), "0000");
}

TEST(RelayPanel, ShownOffIsAnExactCaptionComparison) {
  FakeRelayPanel p;
  for (const char* caption : {"on", "On", "ON ", " ON", "", "OFF"}) {
    p.slots[0].caption = caption;
    EXPECT_FALSE(p.panel.IsShownOff(0)) << '"' << caption << '"';
  }
  p.slots[0].caption = "ON";
  EXPECT_TRUE(p.panel.IsShownOff(0));
}

// Valid numbers run from 0 to 3, and 4 and -1 lie just outside. The final check shows that the
// refused calls left the slots unchanged.
TEST(RelayPanel, RelayNumbersOutsideTheBoardThrow) {
  FakeRelayPanel p;
  EXPECT_THROW(p.panel.ShowOn(4), std::out_of_range);
  EXPECT_THROW(p.panel.ShowOff(-1), std::out_of_range);
  EXPECT_THROW((void)p.panel.IsShownOff(4), std::out_of_range);
  EXPECT_EQ(p.Shown(), "0000");
}

}  // namespace
}  // namespace relay
