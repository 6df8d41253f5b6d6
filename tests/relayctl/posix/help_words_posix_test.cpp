// relayctl's help and messages as a Linux user reads them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "relayctl/command_line.h"

namespace relay::relayctl {
namespace {

TEST(PosixHelp, NamesDevicePathsSignalsAndTheInstalledPlaces) {
  const std::string help = HelpText();
  for (const char* part :
       {"--port PATH", "/dev/ttyUSB0", "SIGINT", "SIGTERM", "SIGHUP", "/dev/serial/by-id",
        "RELAY_PANEL_DEVICE_DIR", "XDG_RUNTIME_DIR", "relay-board-sim", "relayctl(1)",
        "/usr/share/doc/relay-panel/examples/"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

TEST(PosixHelp, AnEmptyPortAsksForADevicePath) {
  const std::vector<std::string_view> args{"--port=", "status"};
  const auto parsed = ParseCommandLine(args);
  ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
  EXPECT_EQ(std::get<UsageError>(parsed).message,
            "--port needs a device path, such as /dev/ttyUSB0");
}

}  // namespace
}  // namespace relay::relayctl
