/*
 * Starts the program as a child process and hands it to Finish with a ten-second limit.
 */
#include "tests/support/child_process.h"
#include "tests/support/program_runner.h"

namespace relay::testing {

using namespace std::chrono_literals;

ProgramOutcome ProgramRunner::Run(const std::vector<std::string>& args) const {
  ChildProcess child(*this, args);
  return Finish(child, 10s);
}

}  // namespace relay::testing
