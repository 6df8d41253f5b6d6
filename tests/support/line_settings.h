#pragma once

// What a test can observe of a terminal's line from outside: its whole
// settings record, compared field by field.

#include <termios.h>

#include "serial/posix/line_record_linux.h"

namespace relay::testing {

// Two records agree in every flag, control character and speed.
bool SameSettings(const termios& a, const termios& b);

// The whole record of a terminal: flags, control characters and the speeds
// as the kernel holds them (rates without a B-constant included).
struct LineSnapshot {
  termios settings{};
  relay::serial::linux_tty::LineSpeeds speeds;

  friend bool operator==(const LineSnapshot& a, const LineSnapshot& b) {
    return SameSettings(a.settings, b.settings) && a.speeds.input == b.speeds.input &&
           a.speeds.output == b.speeds.output;
  }
};

// A pseudo-terminal's master reads and reports the settings of its slave.
// Throws std::system_error when they cannot be read.
LineSnapshot ReadLine(int master_fd);

}  // namespace relay::testing
