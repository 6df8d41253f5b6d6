// relayctl's help and messages as a Windows user reads them: COM ports, the
// console's keys, the read-me beside the program, and nothing of Linux's.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "relayctl/command_line.h"
#include "relayctl/port_listing.h"

namespace relay::relayctl {
namespace {

TEST(WindowsHelp, NamesComPortsTheConsolesKeysAndTheReadMe) {
  const std::string help = HelpText();
  for (const char* part :
       {"--port COMn", "COM3", "\\\\.\\COM3", "COM1 to COM49", "Ctrl+C", "Ctrl+Break", "149",
        "README.txt", "LEIA-ME.txt", "driven through the\n                      panel"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

TEST(WindowsHelp, NamesNothingThatWindowsHasNot) {
  const std::string help = HelpText();
  for (const char* linux_only :
       {"/dev", "SIG", "Ctrl-C", "XDG_RUNTIME_DIR", "RELAY_PANEL_DEVICE_DIR", "relay-board-sim",
        "/usr/share", "relayctl(1)", "udev", "by-id", "stable name", "$"})
    EXPECT_EQ(help.find(linux_only), std::string::npos) << linux_only;
}

TEST(WindowsHelp, AnEmptyPortAsksForAComPort) {
  const std::vector<std::string_view> args{"--port=", "status"};
  const auto parsed = ParseCommandLine(args);
  ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
  EXPECT_EQ(std::get<UsageError>(parsed).message, "--port needs a COM port, such as COM3");
}

// An absent COM name is left out without --all; one that exists but does not
// open is listed, with why.
TEST(WindowsPorts, OnlyAbsentPortsWaitForAll) {
  const struct {
    std::errc why;
    bool listed;
  } cases[] = {
      {std::errc::no_such_file_or_directory, false},
      {std::errc::no_such_device, false},
      {std::errc::device_or_resource_busy, true},
      {std::errc::inappropriate_io_control_operation, true},
      {std::errc::io_error, true},
  };
  for (const auto& row : cases)
    EXPECT_EQ(ListedWithoutAll(std::make_error_code(row.why)), row.listed)
        << std::make_error_code(row.why).message();
}

}  // namespace
}  // namespace relay::relayctl
