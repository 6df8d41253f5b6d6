#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "os/posix/unique_fd.h"
#include "tests/support/program_runner.h"

namespace relay::testing {

// A program run for a test, its output on pipes. Killed and reaped on
// destruction if it is still running, so a failing test leaves nothing behind.
class ChildProcess {
 public:
  // Runs `program` with `args`, the test's environment plus `extra_env`
  // ("NAME=value", replacing any NAME already set).
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& extra_env = {});
  // Runs the runner's program, with its environment, with `args`.
  ChildProcess(const ProgramRunner& runner, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // The next line of standard output without its '\n'; nothing on time-out or end.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Everything the program writes to standard output/error until it closes
  // them or `timeout` passes.
  std::string ReadAllOutput(std::chrono::milliseconds timeout);
  std::string ReadAllErrors(std::chrono::milliseconds timeout);
  void Signal(int signal_number);
  // The exit status once the program has exited, asked as often as the
  // caller likes; nothing on time-out or when a signal ended it.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::optional<int> exit_status_;
  relay::os::UniqueFd out_;
  relay::os::UniqueFd err_;
  std::string out_buffer_;
};

// Everything `child` writes until it closes its output, then its exit
// status, each waited for at most `limit`.
ProgramOutcome Finish(ChildProcess& child, std::chrono::milliseconds limit);

}  // namespace relay::testing
