#pragma once

// Win32 error codes in the port layer's one vocabulary: the std::errc
// conditions the POSIX backend reports for the same failure, so that callers
// (the diagnosis, relayctl's messages, the tests) tell failures apart the same
// way on both systems. Codes without a counterpart keep the system's category.

#include <system_error>

#include "serial/win32/system_calls.h"

namespace serial::win32 {

std::error_code ErrorCodeOf(DWORD error);

// The last error of the calls in force (see system_calls.h), as above.
std::error_code LastError();

// True for the errors with which a read or a status query tells that the port
// is gone: the handle no longer valid, or its device unplugged or removed.
bool MeansDeviceGone(DWORD error);

}  // namespace serial::win32
