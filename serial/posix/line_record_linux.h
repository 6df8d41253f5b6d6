#pragma once

// Linux keeps a serial port's complete settings in the kernel's termios2
// record: the flags, the control characters (where the read time-out lives)
// and the input and output speeds as plain numbers, so speeds that have no
// B-constant survive too. <asm/termbits.h> defines that record under the same
// names as <termios.h>, so only line_record_linux.cpp may include it; this
// header keeps both apart.

#include <cstdint>
#include <optional>

#include "serial/serial_port.h"

namespace relay::serial::linux_tty {

// The whole kernel record, read and written in one call each.
bool ReadRecord(int fd, SavedPortSettings& saved);
bool WriteRecord(int fd, const SavedPortSettings& saved);

// Sets input and output speed to any positive rate (BOTHER); the driver may
// refuse or round it. Leaves every other setting as it is.
bool SetAnySpeed(int fd, std::uint32_t baud);

struct LineSpeeds {
  std::uint32_t input = 0;
  std::uint32_t output = 0;
};

// The speeds as the kernel holds them now, in bits per second.
std::optional<LineSpeeds> ReadSpeeds(int fd);

}  // namespace relay::serial::linux_tty
