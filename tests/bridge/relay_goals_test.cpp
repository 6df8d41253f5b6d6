/*
 * Checks how requests turn into goals, each a board command paired with what every relay should
 * report afterwards. RelayGoal serves one relay, PowerOnGoals the configured start state, and
 * StatusGoal asks for the state.
 */
#include "bridge/relay_goals.h"

#include <gtest/gtest.h>

namespace relay::bridge {
namespace {

using Want = Goal::Want;
constexpr auto kOn = RelayState::kOn;
constexpr auto kOff = RelayState::kOff;

TEST(RelayGoals, OnOffAndTheStateAskedForTheRelayNamed) {
  // No relay has reported yet; on, off and query work without that.
  const RelayReport nothing{};
  const Goal on = *RelayGoal(2, PowerRequest::kOn, nothing);
  // The first digit is the relay, counted from 0, and the second its new state: relay 2 on is
  // "#R21".
  EXPECT_EQ(on.command, "#R21");
  EXPECT_EQ(on.wants, (std::array{Want::kNothing, Want::kNothing, Want::kOn, Want::kNothing}));
  const Goal off = *RelayGoal(0, PowerRequest::kOff, nothing);
  EXPECT_EQ(off.command, "#R00");
  EXPECT_EQ(off.wants[0], Want::kOff);
  const Goal query = *RelayGoal(3, PowerRequest::kQuery, nothing);
  EXPECT_EQ(query.command, "#TST");
  EXPECT_EQ(query.wants,
            (std::array{Want::kNothing, Want::kNothing, Want::kNothing, Want::kAnyState}));
}

TEST(RelayGoals, AToggleGoesFromWhatTheBoardLastSaid) {
  // Relay 0 is on, so its toggle sends off. Relay 2 has no known state to reverse, so it gets no
  // goal.
  const RelayReport known{kOn, kOff, std::nullopt, kOff};
  EXPECT_EQ(RelayGoal(0, PowerRequest::kToggle, known)->command, "#R00");
  EXPECT_EQ(RelayGoal(1, PowerRequest::kToggle, known)->command, "#R11");
  EXPECT_FALSE(RelayGoal(2, PowerRequest::kToggle, known));  // never reported
}

TEST(RelayGoals, PowerOnBeforeTheStatus) {
  EXPECT_TRUE(PowerOnGoals({}).empty());
  const auto off = PowerOnGoals({PowerOn::Kind::kAllOff, {}});
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].command, "#TX0");
  EXPECT_EQ(off[0].wants, (std::array{Want::kOff, Want::kOff, Want::kOff, Want::kOff}));
  EXPECT_EQ(PowerOnGoals({PowerOn::Kind::kAllOn, {}}).at(0).command, "#TX1");
  // Mixed states need one command per relay, in relay order, where all on or all off takes a
  // single one.
  const auto each = PowerOnGoals({PowerOn::Kind::kEach, {true, false, true, false}});
  ASSERT_EQ(each.size(), 4u);
  EXPECT_EQ(each[0].command, "#R01");
  EXPECT_EQ(each[1].command, "#R10");
  EXPECT_EQ(each[2].command, "#R21");
  EXPECT_EQ(each[3].command, "#R30");
  EXPECT_EQ(StatusGoal().command, "#TST");
}

}  // namespace
}  // namespace relay::bridge
