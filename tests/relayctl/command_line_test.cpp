/*
 * Checks the command-line parser from both sides: argument lists that must become a Request, and
 * argument lists that must become a UsageError with a given message. Two tables hold the bulk of
 * the cases and one test loops over each, while smaller tests cover defaults, options and the
 * environment variable. The parsing tests go through Parse, which passes arguments alone, except
 * the one about waiting, which calls ParseCommandLine directly to add an environment value. The
 * last test looks for fixed pieces of the help text, so a renamed option or a dropped exit status
 * shows up here.
 */
#include "relayctl/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace relay::relayctl {
namespace {

using namespace std::chrono_literals;

// Taking a vector lets a test write its arguments as a braced list. No environment value is
// passed, so these results do not depend on RELAYCTL_WAIT in the shell that runs the tests.
std::variant<Request, UsageError> Parse(const std::vector<std::string_view>& args) {
  return ParseCommandLine(args);
}

struct Accepted {
  std::vector<std::string_view> args;
  Command command;
  // Stays 0 in rows whose command takes no relay, and the test compares it there too, so the
  // parser must leave Request::relay at 0 for them.
  int relay = 0;
};

// The pulse row carries --ms because pulse is refused without it. In the last row relay 9 is out
// of range, yet --version wins, and the expected relay is still 0: the 9 must not reach the
// request.
const Accepted kCommands[] = {
    {{"status"}, Command::kStatus},
    {{"on", "0"}, Command::kOn, 0},
    {{"off", "3"}, Command::kOff, 3},
    {{"get", "2"}, Command::kGet, 2},
    {{"pulse", "1", "--ms", "500"}, Command::kPulse, 1},
    {{"cycle", "3"}, Command::kCycle, 3},
    {{"all", "on"}, Command::kAllOn},
    {{"all", "off"}, Command::kAllOff},
    {{"ports"}, Command::kPorts},
    {{"watch"}, Command::kWatch},
    {{"--help"}, Command::kHelp},
    {{"-h"}, Command::kHelp},
    {{"--version"}, Command::kVersion},
    // Asking for help wins over what else is wrong.
    {{"bogus", "--frobnicate", "--help"}, Command::kHelp},
    {{"on", "9", "--version"}, Command::kVersion},
};

TEST(CommandLine, ReadsEveryCommand) {
  for (const Accepted& row : kCommands) {
    const auto parsed = Parse(row.args);
    // get_if gives null when the variant holds a UsageError, so a refusal fails the assertion
    // instead of throwing. The std::get in the failure message runs only when the assertion has
    // failed, which is when a UsageError is there to read.
    const auto* request = std::get_if<Request>(&parsed);
    ASSERT_NE(request, nullptr) << ::testing::PrintToString(row.args) << ": "
                                << std::get<UsageError>(parsed).message;
    EXPECT_EQ(request->command, row.command) << ::testing::PrintToString(row.args);
    EXPECT_EQ(request->relay, row.relay) << ::testing::PrintToString(row.args);
  }
}

TEST(CommandLine, DefaultsAreThePanelsPreselection) {
  // std::get throws if the line was refused, which fails the test, so no separate check is needed.
  // The baud rate is compared as text and the timeout as a duration.
  const Request request = std::get<Request>(Parse({"status"}));
  EXPECT_FALSE(request.port.has_value());
  EXPECT_EQ(request.baud, "115200");
  EXPECT_EQ(request.timeout, 1000ms);
  EXPECT_FALSE(request.json);
}

TEST(CommandLine, OptionsGoBeforeOrAfterTheCommandInEitherSpelling) {
  // One request written three ways. The third puts --port and its value between "on" and "2", so
  // the parser has to take the path as the option's value and still see "2" as the relay number.
  for (const std::vector<std::string_view>& args : std::vector<std::vector<std::string_view>>{
           {"--port", "/tmp/test-devices/ttyUSB1", "--baud", "9600", "--timeout", "250", "--json",
            "on", "2"},
           {"on", "2", "--json", "--timeout=250", "--baud=9600",
            "--port=/tmp/test-devices/ttyUSB1"},
           {"--json", "on", "--port", "/tmp/test-devices/ttyUSB1", "2", "--baud", "9600",
            "--timeout", "250"}}) {
    const auto parsed = Parse(args);
    ASSERT_TRUE(std::holds_alternative<Request>(parsed)) << ::testing::PrintToString(args);
    const Request& request = std::get<Request>(parsed);
    EXPECT_EQ(request.command, Command::kOn);
    EXPECT_EQ(request.relay, 2);
    EXPECT_EQ(request.port, "/tmp/test-devices/ttyUSB1");
    EXPECT_EQ(request.baud, "9600");
    EXPECT_EQ(request.timeout, 250ms);
    EXPECT_TRUE(request.json);
  }
}

TEST(CommandLine, CommandOptions) {
  const Request watch = std::get<Request>(Parse({"watch", "--count", "5", "--seconds", "30"}));
  EXPECT_EQ(watch.count, 5u);
  EXPECT_EQ(watch.seconds, 30s);
  // Without the options both limits are absent rather than zero; a count of 0 is refused, as the
  // table of refusals below shows.
  const Request unbounded = std::get<Request>(Parse({"watch"}));
  EXPECT_FALSE(unbounded.count.has_value());
  EXPECT_FALSE(unbounded.seconds.has_value());
  EXPECT_TRUE(std::get<Request>(Parse({"ports", "--all"})).all_ports);
  EXPECT_FALSE(std::get<Request>(Parse({"ports"})).all_ports);
  // --ms of pulse and --off-ms of cycle fill the same field, hold. Only cycle has a default for
  // it; pulse without --ms is an error.
  EXPECT_EQ(std::get<Request>(Parse({"pulse", "1", "--ms", "500"})).hold, 500ms);
  EXPECT_EQ(std::get<Request>(Parse({"cycle", "1", "--off-ms=7000"})).hold, 7000ms);
  EXPECT_EQ(std::get<Request>(Parse({"cycle", "1"})).hold, kDefaultCycleHold);
  // Pins the number itself, since the line above would still pass if the constant changed.
  EXPECT_EQ(kDefaultCycleHold, 2000ms);
}

// --wait overrides RELAYCTL_WAIT, which overrides no waiting at all.
TEST(CommandLine, WaitForABusyPortFromTheOptionOrTheEnvironment) {
  const struct {
    std::vector<std::string_view> args;
    std::optional<std::string_view> environment;
    std::chrono::seconds wait;
  } cases[] = {
      {{"on", "1"}, std::nullopt, 0s},
      {{"on", "1", "--wait", "30"}, std::nullopt, 30s},
      {{"--wait=0", "status"}, std::nullopt, 0s},
      {{"get", "1"}, "12", 12s},
      {{"get", "1", "--wait", "3"}, "12", 3s},
      {{"get", "1", "--wait", "3"}, "not a number", 3s},  // the option wins; the variable is unread
  };
  for (const auto& row : cases) {
    const auto parsed = ParseCommandLine(row.args, row.environment);
    ASSERT_TRUE(std::holds_alternative<Request>(parsed)) << ::testing::PrintToString(row.args);
    EXPECT_EQ(std::get<Request>(parsed).wait, row.wait) << ::testing::PrintToString(row.args);
  }
  // A bad value in the variable is an error once no option overrides it. The message has to name
  // RELAYCTL_WAIT, because the user typed no --wait that could be blamed.
  const auto bad = ParseCommandLine(std::vector<std::string_view>{"on", "1"}, "soon");
  ASSERT_TRUE(std::holds_alternative<UsageError>(bad));
  EXPECT_NE(std::get<UsageError>(bad).message.find("RELAYCTL_WAIT needs"), std::string::npos);
}

struct Refused {
  std::vector<std::string_view> args;
  std::string_view says;  // part of the one-line message
};

// Each row has one thing wrong, and its text is the part of the message that must point to it.
// "-1" after off is read as a relay number out of range, not as an unknown option. 4294967296 is
// 2^32, one more than an unsigned 32-bit number can hold, so it must be refused rather than wrap
// to 0. An option that belongs to another command is refused by name instead of being ignored.
const Refused kRefused[] = {
    {{}, "no command"},
    {{"bogus"}, "unknown command 'bogus'"},
    {{"on"}, "needs a relay number"},
    {{"on", "4"}, "0 to 3; got '4'"},
    {{"off", "-1"}, "got '-1'"},
    {{"on", "1x"}, "got '1x'"},
    {{"on", ""}, "got ''"},
    {{"on", "1", "2"}, "unexpected argument '2'"},
    {{"all"}, "'on' or 'off'"},
    {{"all", "maybe"}, "'on' or 'off'"},
    {{"status", "now"}, "unexpected argument 'now'"},
    {{"--baud", "fast", "status"}, "got 'fast'"},
    {{"--baud", "0", "status"}, "got '0'"},
    {{"--baud", "+9600", "status"}, "got '+9600'"},
    {{"--baud", "4294967296", "status"}, "got '4294967296'"},
    {{"--timeout", "0", "status"}, "--timeout needs a whole number"},
    {{"--timeout", "1s", "status"}, "got '1s'"},
    {{"status", "--timeout"}, "--timeout needs a value"},
    {{"--port", "", "status"}, "--port needs a"},
    {{"--port"}, "--port needs a value"},
    {{"--json=yes", "status"}, "--json takes no value"},
    {{"--frobnicate", "status"}, "unknown option '--frobnicate'"},
    {{"--all", "status"}, "--all goes with 'ports' only"},
    {{"--count", "3", "status"}, "--count goes with 'watch' only"},
    {{"on", "1", "--seconds", "3"}, "--seconds goes with 'watch' only"},
    {{"watch", "--count", "0"}, "--count needs a whole number"},
    {{"watch", "--seconds", "2.5"}, "got '2.5'"},
    {{"get"}, "'get' needs a relay number"},
    {{"get", "4"}, "got '4'"},
    {{"pulse", "2"}, "'pulse' needs --ms"},
    {{"pulse", "2", "--ms", "0"}, "--ms needs a whole number"},
    {{"pulse", "2", "--off-ms", "100"}, "--off-ms goes with 'cycle' only"},
    {{"cycle", "2", "--ms", "100"}, "--ms goes with 'pulse' only"},
    {{"on", "2", "--ms", "100"}, "--ms goes with 'pulse' only"},
    {{"cycle", "2", "--off-ms", "soon"}, "got 'soon'"},
    {{"on", "2", "--wait", "-1"}, "--wait needs a whole number of seconds"},
    {{"on", "2", "--wait", "86401"}, "got '86401'"},
};

TEST(CommandLine, RefusesWhatIsWrongInOneLine) {
  for (const Refused& row : kRefused) {
    const auto parsed = Parse(row.args);
    const auto* error = std::get_if<UsageError>(&parsed);
    ASSERT_NE(error, nullptr) << ::testing::PrintToString(row.args);
    // Only a part is searched for, so the wording around it may change without touching the table.
    EXPECT_NE(error->message.find(row.says), std::string::npos)
        << ::testing::PrintToString(row.args) << " said: " << error->message;
    // The message must fit on one line, whatever argument it quotes.
    EXPECT_EQ(error->message.find('\n'), std::string::npos) << error->message;
  }
}

// Finds each piece anywhere in the text, so order and layout are free. The exception is the status
// 4: the newline and two spaces before it tie it to the start of a line, or a 4 in some other
// number would match.
TEST(CommandLine, HelpNamesEveryCommandAndExitStatus) {
  const std::string help = HelpText();
  for (const char* part : {"status",
                           "get N",
                           "on N",
                           "off N",
                           "all on",
                           "pulse N --ms T",
                           "cycle N [--off-ms T]",
                           "watch",
                           "--count",
                           "--seconds",
                           "ports",
                           "--all",
                           "--port",
                           "--baud",
                           "--timeout",
                           "--wait",
                           "--json",
                           "RELAYCTL_WAIT",
                           "RELAY_PANEL_SHARE",
                           "130",
                           "\n  4 "})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace relay::relayctl
