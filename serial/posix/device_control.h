#pragma once

// The seam's ioctl alone, for the one file that sees the kernel's termios2:
// <asm/termbits.h> and <termios.h> cannot meet in one file, and the whole
// table needs the latter.

namespace relay::serial::posix {

// ioctl through the calls in force (see system_calls.h).
int DeviceControl(int fd, unsigned long request, void* argument);

}  // namespace relay::serial::posix
