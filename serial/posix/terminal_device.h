#pragma once

// Which character devices the port layer may open, told by their device
// numbers alone, before anything is opened: opening some devices has side
// effects (a watchdog is armed by its open and reboots the machine unless
// fed), so a path is never opened just to find out what it is.

#include <sys/types.h>

#include <filesystem>

namespace relay::serial::posix {

// True for a device that the kernel's tty layer owns (its sysfs entry
// /sys/dev/char/MAJOR:MINOR names the tty subsystem) or a pseudo-terminal
// slave (majors 136 to 143, which sysfs does not list); false for the
// pseudo-terminal multiplexer, the controlling-terminal alias, the system
// console and the virtual consoles, which are ttys but no serial ports.
bool IsSerialTerminal(dev_t device, const std::filesystem::path& sysfs = "/sys");

}  // namespace relay::serial::posix
