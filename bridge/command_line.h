#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace relay::bridge {

struct Invocation {
  enum class Action { kRun, kCheck, kHelp, kVersion };
  Action action = Action::kHelp;
  std::string config;  // for kRun and kCheck
};

struct UsageError {
  std::string message;
};

// relay-bridge --config FILE | --check-config FILE | --help | --version;
// "--config=FILE" too. Credentials never come from here.
std::variant<Invocation, UsageError> ParseCommandLine(const std::vector<std::string_view>& args);

std::string HelpText();

}  // namespace relay::bridge
