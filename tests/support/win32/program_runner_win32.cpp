#include "tests/support/program_runner.h"
#include "tests/support/win32/run_program.h"

namespace relay::testing {
namespace {

// One argument as the C runtime's command-line parser reads it back: quoted
// when it holds a space, a tab or a quote, with the quotes and the
// backslashes before them escaped.
std::string Quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, '\\');
  quoted.push_back('"');
  return quoted;
}

}  // namespace

ProgramOutcome ProgramRunner::Run(const std::vector<std::string>& args) const {
  std::string command_line = Quoted(Program().substr(Program().find_last_of("\\/") + 1));
  for (const std::string& arg : args) command_line += " " + Quoted(arg);
  const ProgramResult result = RunProgram(Program(), command_line, Environment());
  ProgramOutcome outcome;
  if (result.started) outcome.status = static_cast<int>(result.exit_code);
  outcome.out = result.output;
  return outcome;
}

}  // namespace relay::testing
