#pragma once

#include "os/win32/unique_handle.h"
#include "serial/win32/system_calls.h"

namespace relay::serial::win32 {

// Closes through the calls in force, so that tests see every port let go.
struct ClosePortHandle {
  void operator()(HANDLE handle) const noexcept { Sys().close_handle(handle); }
};

using UniquePortHandle = relay::os::BasicUniqueHandle<ClosePortHandle>;

}  // namespace relay::serial::win32
