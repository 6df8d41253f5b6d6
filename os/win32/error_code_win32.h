#pragma once

// Win32 error codes in the project's one vocabulary: the std::errc
// conditions the POSIX side reports for the same failure, so that callers
// (the port diagnosis, relayctl's messages, the tests) tell failures apart the
// same way on both systems. Codes without a counterpart keep the system's
// category.

// WIN32_LEAN_AND_MEAN and NOMINMAX come from relay_os.
#include <windows.h>

#include <system_error>

namespace relay::os {

std::error_code ErrorCodeOf(DWORD error);

}  // namespace relay::os
