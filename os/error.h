#pragma once

// The OS layer says a failure as the system names it, in std::error_code:
// errno values as they are, Win32 codes mapped to the same std::errc
// conditions (os/win32/error_code_win32.h). Describe gives the few words a
// user reads for a cause, from one table.

#include <string>
#include <system_error>

namespace relay::os {

// The words for `why`: "no such device", "permission denied", "busy: held by
// another program", "not a serial port", ..., the same on every platform;
// the system's own message for what the table leaves out.
std::string Describe(std::error_code why);

}  // namespace relay::os
