/*
 * Checks how command-line arguments become either a request or a usage error. Parse hands a list
 * of arguments to the parser, and each test first asserts which alternative came back, then reads
 * it. The cases cover every option given, the defaults, refusals, and help or version given among
 * mistakes.
 */
#include "board_check/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace relay::board_check {
namespace {

// The tests pass string literals, so the views stay valid after `args` itself is gone.
std::variant<CheckRequest, CheckUsageError> Parse(std::vector<std::string_view> args) {
  return ParseCheckArguments(args);
}

TEST(CheckArguments, ReadsEveryOption) {
  // Mixes both ways of giving a value: joined by "=" as in "--baud=9600", and as the next argument
  // as in "--junit out.xml".
  const auto parsed = Parse({"--port", "/tmp/relay-test/board1", "--baud=9600", "--json", "--junit",
                             "out.xml", "--all-bauds", "--keep-going"});
  ASSERT_TRUE(std::holds_alternative<CheckRequest>(parsed));
  const CheckRequest& request = std::get<CheckRequest>(parsed);
  EXPECT_EQ(request.port, "/tmp/relay-test/board1");
  EXPECT_EQ(request.baud, "9600");
  EXPECT_TRUE(request.json);
  EXPECT_EQ(request.junit, "out.xml");
  EXPECT_TRUE(request.all_bauds);
  EXPECT_TRUE(request.keep_going);
}

TEST(CheckArguments, HasTheWindowsDefaults) {
  const auto parsed = Parse({"--port=/tmp/relay-test/board2"});
  ASSERT_TRUE(std::holds_alternative<CheckRequest>(parsed));
  const CheckRequest& request = std::get<CheckRequest>(parsed);
  EXPECT_EQ(request.baud, "115200");
  EXPECT_FALSE(request.json || request.all_bauds || request.keep_going || request.junit);
}

TEST(CheckArguments, RefusesWhatItCannotDo) {
  // From the fifth row on a usable port is given, so the refusal can only come from the argument
  // after it.
  const std::vector<std::string_view> kBad[] = {
      {},
      {"--json"},
      {"--port"},
      {"--port", ""},
      {"--port", "/tmp/relay-test/board0", "--baud", "fast"},
      {"--port", "/tmp/relay-test/board0", "--baud", "0"},
      {"--port", "/tmp/relay-test/board0", "--baud"},
      {"--port", "/tmp/relay-test/board0", "--junit="},
      {"--port", "/tmp/relay-test/board0", "--json=yes"},
      {"--port", "/tmp/relay-test/board0", "--timeout", "5"},
      {"--port", "/tmp/relay-test/board0", "status"},
  };
  for (const auto& args : kBad) {
    const auto parsed = Parse(args);
    // Has to be an ASSERT: on the wrong alternative std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<CheckUsageError>(parsed)) << testing::PrintToString(args);
    EXPECT_FALSE(std::get<CheckUsageError>(parsed).message.empty());
  }
}

TEST(CheckArguments, HelpAndVersionWinOverMistakes) {
  // The mistakes stand before the help or version option and no row names a port, so parsing may
  // neither give up at the first mistake nor insist on a port.
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{"--bogus", "--help"}, {"-h"}, {"--baud", "x", "--version"}}) {
    const auto parsed = Parse(args);
    ASSERT_TRUE(std::holds_alternative<CheckRequest>(parsed)) << testing::PrintToString(args);
    const CheckRequest& request = std::get<CheckRequest>(parsed);
    EXPECT_TRUE(request.help || request.version);
  }
}

}  // namespace
}  // namespace relay::board_check
