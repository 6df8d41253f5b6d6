/*
 * Compares termios records and reads a terminal's settings and speeds through its master
 * descriptor. Either read failing throws, so a caller does not get a half-filled snapshot.
 */
#include "tests/support/line_settings.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "tests/support/throw_errno.h"

namespace relay::testing {

bool SameSettings(const termios& a, const termios& b) {
  // Compared member by member, since memcmp would also compare padding bytes, which may differ
  // between equal records.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
         ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

LineSnapshot ReadLine(int master_fd) {
  LineSnapshot line;
  if (::tcgetattr(master_fd, &line.settings) != 0) ThrowErrno("tcgetattr");
  const auto speeds = relay::serial::linux_tty::ReadSpeeds(master_fd);
  if (!speeds) ThrowErrno("TCGETS2");
  line.speeds = *speeds;
  return line;
}

}  // namespace relay::testing
