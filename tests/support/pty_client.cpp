#include "tests/support/pty_client.h"

#include <fcntl.h>
#include <termios.h>

#include "serial/retry_on_interrupt.h"

namespace test_support {

serial::UniqueFd OpenClient(const std::string& path) {
  serial::UniqueFd fd(serial::RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }));
  if (!fd.Valid()) return fd;
  termios settings{};
  if (::tcgetattr(fd.Get(), &settings) != 0) return serial::UniqueFd();
  ::cfmakeraw(&settings);
  if (::tcsetattr(fd.Get(), TCSANOW, &settings) != 0) return serial::UniqueFd();
  return fd;
}

}  // namespace test_support
