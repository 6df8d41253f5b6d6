#pragma once

// The halves of opening that each backend writes (posix/serial_port_posix.cpp,
// win32/serial_port_win32.cpp). OpenExclusive and ProbeExclusive
// (port_opening.cpp) add what is the same on every platform.

#include <string>
#include <system_error>

#include "serial/serial_port.h"

namespace relay::serial::backend {

// Opens `device` and takes the exclusive hold; kNoPort, and why, on failure.
PortHandle OpenHeld(const std::string& device, std::error_code& why);

// Why `device` would not open for exclusive use now; empty when it would. The
// device is opened and closed at once, without taking the hold.
std::error_code ProbeFree(const std::string& device);

}  // namespace relay::serial::backend
