/*
 * Checks how commands are chosen, echoed and sent, with a fake panel, console and sender joined to
 * one command set. The choice of a relay's command reads what the panel shows. Issuing a command
 * echoes it on the console and hands it to the sender, and the quiet form leaves out the echo.
 */
#include "protocol/command_set.h"

#include <gtest/gtest.h>

#include "tests/support/fake_console_sink.h"
#include "tests/support/fake_relay_slot.h"
#include "tests/support/recording_sender.h"

namespace relay {
namespace {

using testing::FakeConsoleSink;
using testing::FakeRelayPanel;
using testing::RecordingSender;

// Members are initialised in the order declared, so the command set comes last, after the fakes it
// is given.
struct CommandSetTest : ::testing::Test {
  FakeRelayPanel p;
  FakeConsoleSink console;
  RecordingSender sender;
  CommandSet commands{p.panel, console, sender};
};

// A relay shown off gets the command that turns it on, and the reverse: relay 2 gives "#R21" while
// off and "#R20" while on.
TEST_F(CommandSetTest, RelayCommandFollowsTheCaption) {
  const char* when_off[] = {"#R01", "#R11", "#R21", "#R31"};
  const char* when_on[] = {"#R00", "#R10", "#R20", "#R30"};
  for (int r = 0; r < kRelayCount; ++r) EXPECT_EQ(commands.RelayCommand(r), when_off[r]);
  p.panel.ShowAll(RelayState::kOn);
  for (int r = 0; r < kRelayCount; ++r) EXPECT_EQ(commands.RelayCommand(r), when_on[r]);
}

TEST_F(CommandSetTest, PressingTwiceBeforeAReplySendsTheSameCommandAgain) {
  commands.Issue(commands.RelayCommand(0));
  commands.Issue(commands.RelayCommand(0));
  EXPECT_EQ(sender.sent, (std::vector<std::string>{"#R01", "#R01"}));
  EXPECT_EQ(p.Shown(), "0000") << "sending alone never changes the panel";
}

TEST_F(CommandSetTest, IssueEchoesInPurpleBeforeSendingInOneWrite) {
  commands.Issue(commands::kStatus);
  EXPECT_EQ(console.calls, (std::vector<std::string>{"colour", "insert:#TST"}));
  ASSERT_EQ(console.runs.size(), 1u);
  EXPECT_EQ(console.runs[0].colour, ConsoleSent);
  EXPECT_EQ(sender.sent, (std::vector<std::string>{"#TST"}));
}

TEST_F(CommandSetTest, IssuedCommandsRunTogetherWithNoSeparator) {
  commands.Issue(commands::kAllOn);
  commands.Issue(commands::kAllOff);
  ASSERT_EQ(console.runs.size(), 1u);
  EXPECT_EQ(console.runs[0].text, "#TX1#TX0");
}

TEST_F(CommandSetTest, IssueQuietSendsWithoutEcho) {
  commands.IssueQuiet(commands::kTestByte);
  commands.IssueQuiet(commands::kTestLine);
  EXPECT_TRUE(console.calls.empty());
  EXPECT_EQ(sender.sent, (std::vector<std::string>{"#", "AT\r\n"}));
  // Four bytes: A, T, carriage return and line feed.
  EXPECT_EQ(sender.sent[1].size(), 4u);
}

}  // namespace
}  // namespace relay
