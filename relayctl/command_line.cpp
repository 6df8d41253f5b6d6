/*
 * Turns the argument list into a Request or a single usage message. Parser::Run walks the
 * arguments once, applying options as they come and setting the other words aside, and reads the
 * command from those words afterwards, so options may stand before or after it. Checks that tie an
 * option to a command come last, because they need the command known. All steps share one error
 * text, which keeps the first failure and stops the later steps from running.
 */
#include "relayctl/command_line.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "relayctl/help_words.h"
#include "serial/mode_text.h"
#include "serial/port_name.h"

namespace relay::relayctl {
namespace {

// 2147483647, which is about 24 days as milliseconds and 68 years as seconds.
constexpr std::uint64_t kMaxWhole = std::numeric_limits<std::int32_t>::max();
// A day: longer than any rig waits for a port, short enough to add to a clock.
constexpr std::uint64_t kMaxWaitSeconds = 24 * 3600;

// A whole decimal number in [low, high], digits only, or nothing.
std::optional<std::uint64_t> ParseWhole(std::string_view text, std::uint64_t low,
                                        std::uint64_t high) {
  // Signs, spaces and points are refused, so "+5" and "1.5" give nothing; leading zeros pass, so
  // "007" is 7.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone can still overflow 64 bits. from_chars then leaves value at 0, which a low of 0
  // would accept, so the error is tested before the range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string EmptyPortMessage() {
  const HelpWords& words = ThisPlatformsHelpWords();
  return "--port needs " + std::string(words.port_noun) + ", such as " +
         std::string(words.port_example);
}

// Starts from a fresh request, so options read beside --help or --version do not carry over.
Request Only(Command command) {
  Request request;
  request.command = command;
  return request;
}

// Good for one Run, which uses up next_ and gathers words_ and error_. It holds views of the
// caller's arguments, which must outlive it.
class Parser {
 public:
  Parser(std::span<const std::string_view> args, std::optional<std::string_view> wait_default)
      : args_(args), wait_default_(wait_default) {}

  std::variant<Request, UsageError> Run() {
    while (next_ < args_.size()) Take(args_[next_++]);
    // Waits for the end of the walk, since --wait may be the last argument. A malformed default is
    // a usage error just as a malformed option is.
    if (!wait_given_ && wait_default_) WaitFromEnvironment(*wait_default_);
    // Tested before error_, so "--bogus --help" still gives help; with both flags given, help wins
    // over version.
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
      // After a first error the walk goes on only to find --help or --version. The value of a
      // skipped option lands in words_, which is then not read.
      if (error_.empty()) Option(arg);
    } else {
      words_.push_back(arg);
    }
  }

  // "--name value" or "--name=value".
  void Option(std::string_view arg) {
    // Only the first '=' splits: "--port=a=b" has the value "a=b". "--port=" has an empty value,
    // not a missing one, so the next argument is left alone. Without '=', substr up to npos is the
    // whole argument.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    std::optional<std::string_view> inline_value;
    if (equals != std::string_view::npos) inline_value = arg.substr(equals + 1);
    if (name == "--json" || name == "--all") {
      if (inline_value) return Fail(std::string(name) + " takes no value");
      (name == "--json" ? request_.json : request_.all_ports) = true;
      return;
    }
    // Checked before NextValue, or an unknown option would swallow the argument after it, and
    // "--bogus --help" would show no help.
    if (!IsValueOption(name)) return Fail("unknown option '" + std::string(arg) + "'");
    const std::optional<std::string_view> value = inline_value ? inline_value : NextValue();
    if (!value) return Fail(std::string(name) + " needs a value");
    Value(name, *value);
  }

  static bool IsValueOption(std::string_view name) {
    static constexpr std::string_view kNames[] = {"--port",    "--baud", "--timeout", "--count",
                                                  "--seconds", "--wait", "--ms",      "--off-ms"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
  }

  // Takes the next argument whatever it looks like: in "--port --json" the port's value is
  // "--json".
  std::optional<std::string_view> NextValue() {
    if (next_ >= args_.size()) return std::nullopt;
    return args_[next_++];
  }

  void Value(std::string_view name, std::string_view value) {
    if (name == "--port") {
      if (value.empty()) return Fail(EmptyPortMessage());
      request_.port = relay::serial::DeviceNameOf(value);
    } else if (name == "--baud") {
      if (!IsBaudText(value))
        return Fail("--baud needs a speed in bits per second, such as 115200; got '" +
                    std::string(value) + "'");
      request_.baud = std::string(value);
    } else if (name == "--timeout") {
      if (const auto ms = Whole(name, value)) request_.timeout = std::chrono::milliseconds(*ms);
    } else if (name == "--count") {
      request_.count = Whole(name, value);
    } else if (name == "--seconds") {
      if (const auto s = Whole(name, value)) request_.seconds = std::chrono::seconds(*s);
    } else if (name == "--wait") {
      // Set before the value is checked, so a bad --wait does not lead to the environment being
      // read.
      wait_given_ = true;
      if (const auto s = WaitSeconds(name, value)) request_.wait = *s;
    } else {
      // Names reach Value only through IsValueOption, so --ms and --off-ms are what remains. A
      // name added to that list needs a branch of its own above.
      HoldOption(name, value);
    }
  }

  void HoldOption(std::string_view name, std::string_view value) {
    // Both options fill the same hold, so the name is kept for CheckHold to match against the
    // command.
    hold_option_ = std::string(name);
    if (const auto ms = Whole(name, value)) request_.hold = std::chrono::milliseconds(*ms);
  }

  // Zero is allowed here, unlike in Whole. The name is passed in so that the message can blame the
  // option or the environment variable.
  std::optional<std::chrono::seconds> WaitSeconds(std::string_view name, std::string_view value) {
    const auto seconds = ParseWhole(value, 0, kMaxWaitSeconds);
    if (!seconds)
      Fail(std::string(name) + " needs a whole number of seconds from 0 to " +
           std::to_string(kMaxWaitSeconds) + "; got '" + std::string(value) + "'");
    return seconds ? std::optional(std::chrono::seconds(*seconds)) : std::nullopt;
  }

  void WaitFromEnvironment(std::string_view value) {
    if (const auto s = WaitSeconds("RELAYCTL_WAIT", value)) request_.wait = *s;
  }

  // Records the failure itself, so callers need no message of their own when they get nothing
  // back.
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
    if (word == "get") return OneRelay(word, Command::kGet);
    if (word == "pulse") return OneRelay(word, Command::kPulse);
    if (word == "cycle") return OneRelay(word, Command::kCycle);
    if (word == "all") return SwitchAll();
    Fail("unknown command '" + std::string(word) + "'");
  }

  void Exactly(std::size_t words, Command command) {
    request_.command = command;
    // The count includes the command word: for "status now" it is 1, and words_[1], "now", is the
    // one reported. Too few words must be caught by the caller.
    if (words_.size() > words) Fail("unexpected argument '" + std::string(words_[words]) + "'");
  }

  void Switch(std::string_view word) {
    OneRelay(word, word == "on" ? Command::kOn : Command::kOff);
  }

  void OneRelay(std::string_view word, Command command) {
    // Appended, not "'" + word: GCC 12 (the mingw build, at -O2) takes a
    // one-character literal put before a std::string for an overlapping copy
    // and warns (-Wrestrict).
    if (words_.size() < 2)
      return Fail(std::string(1, '\'').append(word).append("' needs a relay number, 0 to 3"));
    const auto relay = ParseWhole(words_[1], 0, 3);
    if (!relay) return Fail("relays are numbered 0 to 3; got '" + std::string(words_[1]) + "'");
    request_.relay = static_cast<int>(*relay);
    Exactly(2, command);
  }

  void SwitchAll() {
    // A missing state becomes empty and fails the same test as a wrong one.
    const std::string_view state = words_.size() >= 2 ? words_[1] : std::string_view();
    if (state != "on" && state != "off") return Fail("'all' needs 'on' or 'off'");
    Exactly(2, state == "on" ? Command::kAllOn : Command::kAllOff);
  }

  // Options not tested here or in CheckHold, such as --port and --json, pass with any command.
  void CheckCommandOptions() {
    if (request_.all_ports && request_.command != Command::kPorts)
      return Fail("--all goes with 'ports' only");
    if ((request_.count || request_.seconds) && request_.command != Command::kWatch)
      return Fail(std::string(request_.count ? "--count" : "--seconds") +
                  " goes with 'watch' only");
    CheckHold();
  }

  // pulse must be told how long; cycle has a default.
  void CheckHold() {
    const bool pulse = request_.command == Command::kPulse;
    const bool cycle = request_.command == Command::kCycle;
    // An empty hold_option_ matches neither name, so commands given no hold pass both tests.
    if (hold_option_ == "--ms" && !pulse) return Fail("--ms goes with 'pulse' only");
    if (hold_option_ == "--off-ms" && !cycle) return Fail("--off-ms goes with 'cycle' only");
    if (pulse && hold_option_.empty()) return Fail("'pulse' needs --ms, how long to hold");
    if (cycle && hold_option_.empty()) request_.hold = kDefaultCycleHold;
  }

  // Empty means no error, so a message must have text. A bad RELAYCTL_WAIT after an unknown option
  // leaves the option's message standing.
  void Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  std::span<const std::string_view> args_;
  std::optional<std::string_view> wait_default_;
  bool wait_given_ = false;
  std::string hold_option_;  // the last of --ms and --off-ms given
  // Advanced by Run and by NextValue, which keeps an option's value from being read again as a
  // word.
  std::size_t next_ = 0;
  std::vector<std::string_view> words_;
  bool help_ = false;
  bool version_ = false;
  Request request_;
  std::string error_;
};

}  // namespace

bool IsBaudText(std::string_view text) {
  // The digits test comes first because the text is joined into a comma-separated mode string,
  // where "9600,E" would bring in a field of its own.
  return ParseWhole(text, 1, std::numeric_limits<std::uint32_t>::max()) &&
         relay::serial::ParseModeText(std::string(text) + ",N,8,1").has_value();
}

std::variant<Request, UsageError> ParseCommandLine(std::span<const std::string_view> args,
                                                   std::optional<std::string_view> wait_default) {
  return Parser(args, wait_default).Run();
}

}  // namespace relay::relayctl
