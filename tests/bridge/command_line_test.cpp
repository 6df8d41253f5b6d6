/*
 * Runs a table of argument lists through ParseCommandLine and checks which alternative of the
 * returned variant comes back. A row with an action expects an Invocation with that action and
 * config path; a row without one expects a UsageError, whose content is not compared.
 */
#include "bridge/command_line.h"

#include <gtest/gtest.h>

namespace relay::bridge {
namespace {

using Action = Invocation::Action;

struct Case {
  // Starts with the first option; the program's own name is not among the arguments.
  std::vector<std::string_view> args;
  std::optional<Action> action;  // nothing: a usage error
  std::string_view config;
};

// "--configure" shares its start with "--config" and must still be refused, so options match by
// their whole name.
const Case kCases[] = {
    {{"--config", "/etc/relay-bridge/relay-bridge.conf"},
     Action::kRun,
     "/etc/relay-bridge/relay-bridge.conf"},
    {{"--config=b.conf"}, Action::kRun, "b.conf"},
    {{"--check-config", "b.conf"}, Action::kCheck, "b.conf"},
    {{"--check-config=b.conf"}, Action::kCheck, "b.conf"},
    {{"--help"}, Action::kHelp, ""},
    {{"-h"}, Action::kHelp, ""},
    {{"--version"}, Action::kVersion, ""},
    {{}, {}, ""},
    {{"--config"}, {}, ""},
    {{"--config="}, {}, ""},
    {{"--config", "a", "b"}, {}, ""},
    {{"--config=a", "b"}, {}, ""},
    {{"--configure", "a"}, {}, ""},
    {{"--password", "x"}, {}, ""},
    {{"--help", "x"}, {}, ""},
    {{"b.conf"}, {}, ""},
};

TEST(CommandLine, OptionsAndTheirFile) {
  for (const Case& row : kCases) {
    const auto parsed = ParseCommandLine(row.args);
    const std::string shown = ::testing::PrintToString(row.args);
    if (!row.action) {
      EXPECT_TRUE(std::holds_alternative<UsageError>(parsed)) << shown;
      continue;
    }
    // Stops the test here, because std::get would throw on the other alternative.
    ASSERT_TRUE(std::holds_alternative<Invocation>(parsed)) << shown;
    EXPECT_EQ(std::get<Invocation>(parsed).action, *row.action) << shown;
    EXPECT_EQ(std::get<Invocation>(parsed).config, row.config) << shown;
  }
}

}  // namespace
}  // namespace relay::bridge
