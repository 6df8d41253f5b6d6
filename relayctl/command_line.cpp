#include "relayctl/command_line.h"

#include <charconv>
#include <limits>
#include <vector>

#include "serial/mode_text.h"
#include "serial/port_name.h"

namespace relayctl {
namespace {

constexpr std::uint64_t kMaxWhole = std::numeric_limits<std::int32_t>::max();

// A whole decimal number in [low, high], digits only, or nothing.
std::optional<std::uint64_t> ParseWhole(std::string_view text, std::uint64_t low,
                                        std::uint64_t high) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A speed the port layer can set: the same rule the window's open follows.
bool IsBaudText(std::string_view text) {
  return ParseWhole(text, 1, std::numeric_limits<std::uint32_t>::max()) &&
         serial::ParseModeText(std::string(text) + ",N,8,1").has_value();
}

Request Only(Command command) {
  Request request;
  request.command = command;
  return request;
}

class Parser {
 public:
  explicit Parser(std::span<const std::string_view> args) : args_(args) {}

  std::variant<Request, UsageError> Run() {
    while (next_ < args_.size()) Take(args_[next_++]);
    if (help_) return Only(Command::kHelp);
    if (version_) return Only(Command::kVersion);
    if (error_.empty()) ReadCommand();
    if (error_.empty()) CheckCommandOptions();
    if (!error_.empty()) return UsageError{error_};
    return request_;
  }

 private:
  void Take(std::string_view arg) {
    if (arg == "--help" || arg == "-h") {
      help_ = true;
    } else if (arg == "--version") {
      version_ = true;
    } else if (arg.starts_with("--")) {
      if (error_.empty()) Option(arg);
    } else {
      words_.push_back(arg);
    }
  }

  // "--name value" or "--name=value".
  void Option(std::string_view arg) {
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    std::optional<std::string_view> inline_value;
    if (equals != std::string_view::npos) inline_value = arg.substr(equals + 1);
    if (name == "--json" || name == "--all") {
      if (inline_value) return Fail(std::string(name) + " takes no value");
      (name == "--json" ? request_.json : request_.all_ports) = true;
      return;
    }
    if (name != "--port" && name != "--baud" && name != "--timeout" && name != "--count" &&
        name != "--seconds")
      return Fail("unknown option '" + std::string(arg) + "'");
    const std::optional<std::string_view> value = inline_value ? inline_value : NextValue();
    if (!value) return Fail(std::string(name) + " needs a value");
    Value(name, *value);
  }

  std::optional<std::string_view> NextValue() {
    if (next_ >= args_.size()) return std::nullopt;
    return args_[next_++];
  }

  void Value(std::string_view name, std::string_view value) {
    if (name == "--port") {
      if (value.empty()) return Fail("--port needs a device path, such as /dev/ttyUSB0");
      request_.port = serial::DeviceNameOf(value);
    } else if (name == "--baud") {
      if (!IsBaudText(value))
        return Fail("--baud needs a speed in bits per second, such as 115200; got '" +
                    std::string(value) + "'");
      request_.baud = std::string(value);
    } else if (name == "--timeout") {
      if (const auto ms = Whole(name, value)) request_.timeout = std::chrono::milliseconds(*ms);
    } else if (name == "--count") {
      request_.count = Whole(name, value);
    } else if (const auto s = Whole(name, value)) {
      request_.seconds = std::chrono::seconds(*s);
    }
  }

  std::optional<std::uint64_t> Whole(std::string_view name, std::string_view value) {
    const auto number = ParseWhole(value, 1, kMaxWhole);
    if (!number)
      Fail(std::string(name) + " needs a whole number from 1 to " + std::to_string(kMaxWhole) +
           "; got '" + std::string(value) + "'");
    return number;
  }

  void ReadCommand() {
    if (words_.empty()) return Fail("no command given");
    const std::string_view word = words_[0];
    if (word == "ports") return Exactly(1, Command::kPorts);
    if (word == "status") return Exactly(1, Command::kStatus);
    if (word == "watch") return Exactly(1, Command::kWatch);
    if (word == "on" || word == "off") return Switch(word);
    if (word == "all") return SwitchAll();
    Fail("unknown command '" + std::string(word) + "'");
  }

  void Exactly(std::size_t words, Command command) {
    request_.command = command;
    if (words_.size() > words) Fail("unexpected argument '" + std::string(words_[words]) + "'");
  }

  void Switch(std::string_view word) {
    if (words_.size() < 2) return Fail("'" + std::string(word) + "' needs a relay number, 0 to 3");
    const auto relay = ParseWhole(words_[1], 0, 3);
    if (!relay) return Fail("relays are numbered 0 to 3; got '" + std::string(words_[1]) + "'");
    request_.relay = static_cast<int>(*relay);
    Exactly(2, word == "on" ? Command::kOn : Command::kOff);
  }

  void SwitchAll() {
    const std::string_view state = words_.size() >= 2 ? words_[1] : std::string_view();
    if (state != "on" && state != "off") return Fail("'all' needs 'on' or 'off'");
    Exactly(2, state == "on" ? Command::kAllOn : Command::kAllOff);
  }

  void CheckCommandOptions() {
    if (request_.all_ports && request_.command != Command::kPorts)
      return Fail("--all goes with 'ports' only");
    if ((request_.count || request_.seconds) && request_.command != Command::kWatch)
      Fail(std::string(request_.count ? "--count" : "--seconds") + " goes with 'watch' only");
  }

  void Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  std::span<const std::string_view> args_;
  std::size_t next_ = 0;
  std::vector<std::string_view> words_;
  bool help_ = false;
  bool version_ = false;
  Request request_;
  std::string error_;
};

}  // namespace

std::variant<Request, UsageError> ParseCommandLine(std::span<const std::string_view> args) {
  return Parser(args).Run();
}

}  // namespace relayctl
