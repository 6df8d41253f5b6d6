/*
 * Checks that Printable writes control bytes, non-ASCII bytes and the backslash as \xNN, and
 * shortens long input.
 */
#include "bridge/log_line.h"

#include <gtest/gtest.h>

namespace relay::bridge {
namespace {

TEST(Printable, OutsideBytesAreShownSafelyAndCut) {
  EXPECT_EQ(Printable("cmnd/bench1/POWER1"), "cmnd/bench1/POWER1");
  EXPECT_EQ(Printable("a\nb\\c\x1b[2J"), "a\\x0Ab\\x5Cc\\x1B[2J");
  EXPECT_EQ(Printable("Rel\xC3\xA9"), "Rel\\xC3\\xA9");
  EXPECT_EQ(Printable(std::string(48, 'x')), std::string(48, 'x'));
  // By default 48 bytes pass whole; the 49th brings the cut and the full length.
  std::string cut(48, 'x');
  cut += "... (49 bytes)";
  EXPECT_EQ(Printable(std::string(49, 'x')), cut);
  EXPECT_EQ(Printable(std::string(1 << 20, 'x'), 4), "xxxx... (1048576 bytes)");
}

}  // namespace
}  // namespace relay::bridge
