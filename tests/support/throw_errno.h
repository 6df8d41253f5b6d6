#pragma once

#include <cerrno>
#include <system_error>

namespace relay::testing {

// For a system call that failed: throws std::system_error with errno and the
// call's name, so a helper's failure names its cause in the test's output.
[[noreturn]] inline void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace relay::testing
