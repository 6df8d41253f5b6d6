/*
 * Opens the device and makes its line raw by reading the settings, changing them and writing them
 * back, so whatever cfmakeraw leaves alone keeps its value.
 */
#include "tests/support/pty_client.h"

#include <fcntl.h>
#include <termios.h>

#include "os/posix/retry_on_interrupt.h"

namespace relay::testing {

relay::os::UniqueFd OpenClient(const std::string& path) {
  relay::os::UniqueFd fd(relay::os::RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }));
  if (!fd.Valid()) return fd;
  termios settings{};
  // The opened descriptor stays behind in fd and goes with it, so a caller never gets a line that
  // is only half set up.
  if (::tcgetattr(fd.Get(), &settings) != 0) return relay::os::UniqueFd();
  ::cfmakeraw(&settings);
  if (::tcsetattr(fd.Get(), TCSANOW, &settings) != 0) return relay::os::UniqueFd();
  return fd;
}

}  // namespace relay::testing
