#pragma once

// A program of the project run as people and scripts run it, to its end,
// with what it printed: relayctl against a simulated board, for one. One
// interface, one implementation per platform (posix/, win32/).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace relay::testing {

// How a program run to its end ended, and what it wrote. The status is
// missing when the program did not end in time or a signal ended it.
struct ProgramOutcome {
  std::optional<int> status;
  std::string out;
  std::string err;  // on Windows, standard error goes to the test's own
};

class ProgramRunner {
 public:
  // `environment` is added to the test's ("NAME=value", replacing any NAME
  // already set).
  explicit ProgramRunner(std::string program, std::vector<std::string> environment = {});

  // Runs the program with `args` and waits for its end, bounded.
  ProgramOutcome Run(const std::vector<std::string>& args) const;

  const std::string& Program() const { return program_; }
  const std::vector<std::string>& Environment() const { return environment_; }

 private:
  std::string program_;
  std::vector<std::string> environment_;
};

// The environment that points the port search and the panel's runtime
// folder at folders of a test's own.
std::vector<std::string> SearchEnvironment(const std::filesystem::path& devices,
                                           const std::filesystem::path& runtime);

}  // namespace relay::testing
