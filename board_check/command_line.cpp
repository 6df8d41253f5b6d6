/*
 * Turns the argument list into a CheckRequest, or into the one message that says why it was
 * refused. Run hands over the arguments one at a time; Take splits off a value written after '='
 * or draws the next argument, then sets a flag or has the value checked and stored. An error does
 * not end the loop: the outcome is decided after the last argument.
 */
#include "board_check/command_line.h"

#include <vector>

#include "board_check/fill_in.h"
#include "board_check/help_words.h"
#include "board_check/translation.h"
#include "relayctl/command_line.h"
#include "relayctl/help_words.h"
#include "serial/port_name.h"

namespace relay::board_check {
namespace {

// As relayctl's help names one.
std::string_view PortExample() { return relayctl::ThisPlatformsHelpWords().port_example; }

class Parser {
 public:
  explicit Parser(std::span<const std::string_view> args) : args_(args) {}

  std::variant<CheckRequest, CheckUsageError> Run() {
    while (next_ < args_.size()) Take(args_[next_++]);
    // Looked at before the error, so that help is given however wrong the rest is: "--bogus
    // --help" returns a request, not a usage error.
    if (request_.help || request_.version) return request_;
    if (error_.empty() && request_.port.empty())
      error_ = FillIn(Tr("--port is needed: the serial port the board is on, such as {0}"),
                      {PortExample()});
    if (!error_.empty()) return CheckUsageError{error_};
    return request_;
  }

 private:
  void Take(std::string_view arg) {
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    std::optional<std::string_view> value;
    // "--baud=" gives an empty value, which is then checked as one, while a bare "--baud" gives
    // none and looks to the next argument.
    if (equals != std::string_view::npos) value = arg.substr(equals + 1);
    if (bool* flag = Flag(name)) {
      if (value) return Fail(FillIn(Tr("{0} takes no value"), {name}));
      *flag = true;
    } else if (name == "--port" || name == "--baud" || name == "--junit") {
      // The next argument is taken whatever it looks like: in "--port --json" the second word
      // becomes the port's value and JSON stays off.
      if (!value && next_ < args_.size()) value = args_[next_++];
      if (!value) return Fail(FillIn(Tr("{0} needs a value"), {name}));
      Value(name, *value);
    } else {
      Fail(FillIn(Tr("unknown argument '{0}'"), {arg}));
    }
  }

  bool* Flag(std::string_view name) {
    if (name == "--help" || name == "-h") return &request_.help;
    if (name == "--version") return &request_.version;
    if (name == "--json") return &request_.json;
    if (name == "--all-bauds") return &request_.all_bauds;
    if (name == "--keep-going") return &request_.keep_going;
    return nullptr;
  }

  void Value(std::string_view name, std::string_view value) {
    if (name == "--port") {
      if (value.empty())
        return Fail(FillIn(Tr(ThisPlatformsCheckHelpWords().empty_port), {PortExample()}));
      request_.port = serial::DeviceNameOf(value);
    } else if (name == "--baud") {
      if (!relayctl::IsBaudText(value))
        return Fail(FillIn(Tr("--baud needs a speed in bits per second, such as 115200; got '{0}'"),
                           {value}));
      request_.baud = std::string(value);
    } else {
      if (value.empty()) return Fail(Tr("--junit needs a file name"));
      request_.junit = std::string(value);
    }
  }

  void Fail(std::string message) {
    // The first message is kept, so the user reads about the leftmost problem.
    if (error_.empty()) error_ = std::move(message);
  }

  std::span<const std::string_view> args_;
  std::size_t next_ = 0;
  CheckRequest request_;
  std::string error_;
};

}  // namespace

std::variant<CheckRequest, CheckUsageError> ParseCheckArguments(
    std::span<const std::string_view> args) {
  return Parser(args).Run();
}

}  // namespace relay::board_check
