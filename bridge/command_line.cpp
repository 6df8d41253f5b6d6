/*
 * Turns the program's arguments into one Invocation or a UsageError, without touching the file
 * that is named. ParseCommandLine settles the options that stand alone itself and hands those that
 * take a file to WithFile, which accepts both spellings. Just one option is allowed for each run,
 * so anything left over is an error rather than ignored.
 */
#include "bridge/command_line.h"

#include <array>
#include <utility>

namespace relay::bridge {
namespace {

using Action = Invocation::Action;

constexpr std::array<std::pair<std::string_view, Action>, 2> kWithFile{{
    {"--config", Action::kRun},
    {"--check-config", Action::kCheck},
}};

// The option's file, given as the next argument or after '='.
std::variant<Invocation, UsageError> WithFile(const std::vector<std::string_view>& args,
                                              std::string_view option, Action action) {
  const std::string_view first = args[0];
  std::string_view file;
  // A longer first argument can only be the '=' form, as the caller has checked the character
  // after the option. For "--config=relay.ini" the option is 8 characters long, so the file starts
  // at 9.
  if (first.size() > option.size()) {
    if (args.size() != 1) return UsageError{"one option at a time"};
    file = first.substr(option.size() + 1);
  } else {
    if (args.size() != 2) return UsageError{std::string(option) + " takes one FILE"};
    file = args[1];
  }
  // Catches both "--config=" and an empty argument after the option.
  if (file.empty()) return UsageError{std::string(option) + " needs a FILE"};
  return Invocation{action, std::string(file)};
}

}  // namespace

std::variant<Invocation, UsageError> ParseCommandLine(const std::vector<std::string_view>& args) {
  if (args.empty()) return UsageError{"no configuration: relay-bridge --config FILE"};
  const std::string_view first = args[0];
  if (first == "--help" || first == "-h")
    return args.size() == 1 ? std::variant<Invocation, UsageError>(Invocation{Action::kHelp, {}})
                            : UsageError{"--help takes nothing more"};
  if (first == "--version")
    return args.size() == 1 ? std::variant<Invocation, UsageError>(Invocation{Action::kVersion, {}})
                            : UsageError{"--version takes nothing more"};
  // Indexing first at option.size() stays in range: an argument that starts with the option but is
  // not equal to it is longer. "--configs" matches neither test and ends as an unknown option.
  for (const auto& [option, action] : kWithFile)
    if (first == option || (first.starts_with(option) && first[option.size()] == '='))
      return WithFile(args, option, action);
  return UsageError{"unknown option '" + std::string(first) + "'"};
}

// Written out by hand, so a change to the options above or to the exit statuses needs the same
// change here.
std::string HelpText() {
  return "Usage: relay-bridge --config FILE\n"
         "       relay-bridge --check-config FILE\n"
         "\n"
         "Puts the relay boards that FILE names on an MQTT broker: commands on\n"
         "cmnd/NAME/POWER1..4, the states the boards report on stat/NAME/POWER1..4,\n"
         "availability on tele/NAME/LWT, and Home Assistant's discovery. Runs in\n"
         "the foreground, logs to standard error, and ends on SIGTERM or SIGINT,\n"
         "each board's port put back as it was found.\n"
         "\n"
         "  --config FILE        run with the configuration in FILE\n"
         "  --check-config FILE  check FILE and say what the bridge would do\n"
         "  --help               show this and exit\n"
         "  --version            show the version and exit\n"
         "\n"
         "Exit status: 0 when stopped by a signal or FILE is fine, 1 when the\n"
         "bridge cannot start, 2 for a configuration or usage error.\n"
         "See relay-bridge(1) for the configuration file.\n";
}

}  // namespace relay::bridge
