// relay-bridge: the relay boards of this host on an MQTT broker. Reads its
// arguments and its configuration, then runs the bridge; see --help and
// relay-bridge(1).

#include <iostream>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/bridge_loop.h"
#include "bridge/check_report.h"
#include "bridge/command_line.h"
#include "bridge/config_file.h"

namespace {

using namespace relay::bridge;

// Covers bad arguments and a refused configuration alike.
constexpr int kExitUsage = 2;

// Help and version are answered before the configuration is loaded, so they work even when the
// file is missing or broken. The check comes after loading: a refused file gives status 2, a good
// one prints its report and the bridge is not started. Otherwise the status is RunBridge's.
int Run(const Invocation& invocation) {
  if (invocation.action == Invocation::Action::kHelp) {
    std::cout << HelpText();
    return 0;
  }
  if (invocation.action == Invocation::Action::kVersion) {
    std::cout << "relay-bridge " RELAY_BRIDGE_VERSION "\n";
    return 0;
  }
  const auto loaded = LoadConfig(invocation.config);
  if (const auto* error = std::get_if<ConfigError>(&loaded)) {
    std::cerr << "relay-bridge: " << ErrorText(*error) << '\n';
    return kExitUsage;
  }
  // Refers into loaded, which lives until RunBridge has returned.
  const BridgeConfig& config = std::get<BridgeConfig>(loaded);
  if (invocation.action == Invocation::Action::kCheck) {
    std::cout << CheckReport(config);
    return 0;
  }
  return RunBridge(config, RELAY_BRIDGE_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
  // Leaves out the program's name; the views point into argv, which outlives them.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto parsed = ParseCommandLine(args);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::cerr << "relay-bridge: " << error->message << "\nTry 'relay-bridge --help'.\n";
    return kExitUsage;
  }
  return Run(std::get<Invocation>(parsed));
}
