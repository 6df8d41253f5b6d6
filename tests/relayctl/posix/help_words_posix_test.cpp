// relayctl's help and messages as a Linux user reads them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "relayctl/command_line.h"
#include "relayctl/help_words.h"

namespace relay::relayctl {
namespace {

// The help's example port, a device path as Linux names one; taken from the
// words rather than written here, so that no test names a real device.
std::string PortExample() {
  const std::string_view example = ThisPlatformsHelpWords().port_example;
  EXPECT_TRUE(example.starts_with("/dev/tty")) << example;
  return std::string(example);
}

TEST(PosixHelp, NamesDevicePathsSignalsAndTheInstalledPlaces) {
  const std::string help = HelpText();
  EXPECT_NE(help.find(PortExample()), std::string::npos);
  for (const char* part : {"--port PATH", "SIGINT", "SIGTERM", "SIGHUP", "/dev/serial/by-id",
                           "RELAY_PANEL_DEVICE_DIR", "XDG_RUNTIME_DIR", "relay-board-sim",
                           "relayctl(1)", "/usr/share/doc/relay-panel/examples/"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

TEST(PosixHelp, AnEmptyPortAsksForADevicePath) {
  const std::vector<std::string_view> args{"--port=", "status"};
  const auto parsed = ParseCommandLine(args);
  ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
  EXPECT_EQ(std::get<UsageError>(parsed).message,
            "--port needs a device path, such as " + PortExample());
}

}  // namespace
}  // namespace relay::relayctl
