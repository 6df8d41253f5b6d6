#pragma once

// The port layer's last Win32 error, in the project's one vocabulary (see
// os/win32/error_code_win32.h).

#include <system_error>

#include "serial/win32/system_calls.h"

namespace relay::serial::win32 {

// The last error of the calls in force (see system_calls.h).
std::error_code LastError();

// True for the errors with which a read or a status query tells that the port
// is gone: the handle no longer valid, or its device unplugged or removed.
bool MeansDeviceGone(DWORD error);

}  // namespace relay::serial::win32
