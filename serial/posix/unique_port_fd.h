#pragma once

#include "os/posix/unique_fd.h"
#include "serial/posix/system_calls.h"

namespace relay::serial::posix {

// Closes through the calls in force, so that tests see every port let go and
// can make the close fail.
struct ClosePortFd {
  void operator()(int fd) const noexcept { Sys().close(fd); }
};

using UniquePortFd = relay::os::BasicUniqueFd<ClosePortFd>;

}  // namespace relay::serial::posix
