// The crash path on Windows: a structured exception that nothing handled puts
// the remembered port back as it was found before the crash goes on. A real
// crash would end the test, so the test hands a made-up one to the filter
// that the last resort installed, as the system would.
#include <gtest/gtest.h>

#include <cstring>

#include "serial/last_resort_release.h"
#include "serial/line_setup.h"
#include "serial/serial_port.h"
#include "tests/serial/win32/fake_com_port.h"

namespace relay::serial {
namespace {

using relay::testing::FakeComPort;
using relay::testing::ScopedFakeComPort;

// An exception code of the application's own range, which no runtime's
// filter takes for one of its own.
constexpr DWORD kMadeUpCrash = 0xE0524C59;

LPTOP_LEVEL_EXCEPTION_FILTER FilterInForce() {
  const LPTOP_LEVEL_EXCEPTION_FILTER filter = ::SetUnhandledExceptionFilter(nullptr);
  ::SetUnhandledExceptionFilter(filter);
  return filter;
}

LONG Crash(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = kMadeUpCrash;
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};
  return filter(&pointers);
}

TEST(LastResortWin32, ACrashPutsThePortBackAsFoundAndGoesOn) {
  FakeComPort port;
  const ScopedFakeComPort in_force(port);
  const DCB found = port.dcb;
  const COMMTIMEOUTS found_timeouts = port.timeouts;
  const PortHandle handle = OpenExclusive("\\\\.\\COM3");
  ASSERT_NE(handle, kNoPort);
  SavedPortSettings saved;
  SetUpLine(handle, "115200,N,8,1", saved);
  ASSERT_EQ(port.dcb.BaudRate, 115200u);
  port.states_written.clear();
  port.timeouts_written.clear();

  const LPTOP_LEVEL_EXCEPTION_FILTER before = FilterInForce();
  ReleaseRememberedPortAsLastResort();
  const LPTOP_LEVEL_EXCEPTION_FILTER filter = FilterInForce();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(filter, before);
  // The crash goes on to the system's report.
  EXPECT_EQ(Crash(filter), EXCEPTION_CONTINUE_SEARCH);

  ASSERT_EQ(port.states_written.size(), 1u);
  const DCB& put_back = port.states_written.front();
  EXPECT_EQ(put_back.BaudRate, found.BaudRate);
  EXPECT_EQ(put_back.fOutX, found.fOutX);
  EXPECT_EQ(put_back.fInX, found.fInX);
  EXPECT_EQ(put_back.fAbortOnError, found.fAbortOnError);
  // Written back enabled, DTR and RTS would rise before the close: a pulse
  // that resets some boards.
  EXPECT_EQ(put_back.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
  EXPECT_EQ(put_back.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
  ASSERT_EQ(port.timeouts_written.size(), 1u);
  const COMMTIMEOUTS& timeouts = port.timeouts_written.front();
  EXPECT_EQ(std::memcmp(&timeouts, &found_timeouts, sizeof timeouts), 0);

  // Released once: a second crash in the same ending finds nothing to put back.
  Crash(filter);
  EXPECT_EQ(port.states_written.size(), 1u);
  ClosePort(handle);
}

}  // namespace
}  // namespace relay::serial
