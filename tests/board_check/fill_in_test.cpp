#include "board_check/fill_in.h"

#include <gtest/gtest.h>

namespace relay::board_check {
namespace {

TEST(FillIn, PutsEachValueWhereItsNumberStands) {
  EXPECT_EQ(FillIn("sent {0}; got {1}", {"#TST", "@TSA"}), "sent #TST; got @TSA");
  EXPECT_EQ(FillIn("{1} after {0}", {"a", "b"}), "b after a");
  EXPECT_EQ(FillIn("{0} and {0}", {"x"}), "x and x");
}

// A translation with a placeholder of its own making shows it rather than
// failing the report.
TEST(FillIn, LeavesWhatIsNoPlaceholderOrHasNoValue) {
  EXPECT_EQ(FillIn("{2} {x} {} {0", {"a"}), "{2} {x} {} {0");
  EXPECT_EQ(FillIn("braces {0}{", {"}"}), "braces }{");
  EXPECT_EQ(FillIn("", {"a"}), "");
}

TEST(JoinWithAnd, ListsAsASentenceDoes) {
  EXPECT_EQ(JoinWithAnd({}), "");
  EXPECT_EQ(JoinWithAnd({"a"}), "a");
  EXPECT_EQ(JoinWithAnd({"a", "b"}), "a and b");
  EXPECT_EQ(JoinWithAnd({"a", "b", "c"}), "a, b and c");
}

}  // namespace
}  // namespace relay::board_check
