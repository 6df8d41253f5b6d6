/*
 * Keeps the program and its added environment for Run to use, and builds such an environment from
 * two folders as NAME=value strings.
 */
#include "tests/support/program_runner.h"

#include <utility>

namespace relay::testing {

ProgramRunner::ProgramRunner(std::string program, std::vector<std::string> environment)
    : program_(std::move(program)), environment_(std::move(environment)) {}

std::vector<std::string> SearchEnvironment(const std::filesystem::path& devices,
                                           const std::filesystem::path& runtime) {
  return {"RELAY_PANEL_DEVICE_DIR=" + devices.string(), "XDG_RUNTIME_DIR=" + runtime.string()};
}

}  // namespace relay::testing
