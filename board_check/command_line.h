#pragma once

// What relay-board-check was asked to do, read before anything is opened.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace relay::board_check {

struct CheckRequest {
  bool help = false;
  bool version = false;
  std::string port;
  std::string baud = "115200";
  bool json = false;
  std::optional<std::string> junit;  // the file to write JUnit XML to
  bool all_bauds = false;
  bool keep_going = false;
};

// Why the arguments were refused, in one line without the program's name.
struct CheckUsageError {
  std::string message;
};

// --help and --version win over everything else; otherwise --port is needed.
std::variant<CheckRequest, CheckUsageError> ParseCheckArguments(
    std::span<const std::string_view> args);

// The text of --help, in the user's language.
std::string CheckHelpText();

}  // namespace relay::board_check
