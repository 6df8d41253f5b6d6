// Whether the Win32 line takes a command now, asked without waiting: what a
// connection asks before writing again to a board that stopped reading.
#include <gtest/gtest.h>

#include "serial/serial_port.h"
#include "tests/serial/win32/fake_com_port.h"

namespace {

using relay::testing::FakeComPort;
using relay::testing::ScopedFakeComPort;

TEST(LineRoom, OnlyALineNeitherHeldNorFullTakesBytes) {
  const struct {
    const char* line;
    DWORD out_queued;
    bool held;
    DWORD status_error;
    bool takes;
  } cases[] = {
      {"idle", 0, false, 0, true},
      {"sending a command", 4, false, 0, true},
      {"output queue full", 50, false, 0, false},
      {"held by the board (CTS)", 0, true, 0, false},
      {"adapter gone", 0, false, ERROR_BAD_COMMAND, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    FakeComPort port;
    const ScopedFakeComPort in_force(port);
    const relay::serial::PortHandle handle = relay::serial::OpenExclusive("\\\\.\\COM3");
    ASSERT_NE(handle, relay::serial::kNoPort);
    port.out_queued = c.out_queued;
    port.output_held = c.held;
    port.status_error = c.status_error;
    EXPECT_EQ(relay::serial::LineTakesBytesNow(handle), c.takes);
    port.status_error = 0;
    relay::serial::ClosePort(handle);
  }
}

}  // namespace
