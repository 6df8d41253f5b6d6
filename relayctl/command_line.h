#pragma once

// What relayctl was asked to do, read from its arguments before anything is
// opened: a malformed argument never lets a byte reach the port.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace relay::relayctl {

enum class Command {
  kHelp,
  kVersion,
  kPorts,
  kStatus,
  kGet,
  kOn,
  kOff,
  kAllOn,
  kAllOff,
  kPulse,
  kCycle,
  kWatch
};

// How long cycle holds its relay off unless told --off-ms.
inline constexpr std::chrono::milliseconds kDefaultCycleHold{2000};

struct Request {
  Command command = Command::kHelp;
  std::optional<std::string> port;  // none: the first port the search lists
  std::string baud = "115200";
  std::chrono::milliseconds timeout{1000};
  bool json = false;
  int relay = 0;                                // get, on, off, pulse, cycle
  std::chrono::milliseconds hold{0};            // pulse --ms, cycle --off-ms
  std::chrono::seconds wait{0};                 // --wait: how long a busy port is waited for
  bool all_ports = false;                       // ports --all
  std::optional<std::uint64_t> count;           // watch --count
  std::optional<std::chrono::seconds> seconds;  // watch --seconds
};

// Why the arguments were refused, in one line without the program's name.
struct UsageError {
  std::string message;
};

// Options may stand before or after the command word; an option that
// belongs to one command is refused with any other. --help and --version win
// over everything else. `wait_default` is RELAYCTL_WAIT's value, if set;
// --wait overrides it.
std::variant<Request, UsageError> ParseCommandLine(
    std::span<const std::string_view> args,
    std::optional<std::string_view> wait_default = std::nullopt);

// The text of --help.
std::string HelpText();

// A speed the port layer can set, in bits per second: the same rule the
// window's open follows.
bool IsBaudText(std::string_view text);

}  // namespace relay::relayctl
