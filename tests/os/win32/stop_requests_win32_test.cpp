// The stop requests on Windows. Wine cannot send a console's Ctrl+Break nor
// its close, so the test hands each event to the very handler that
// StopRequests installs, as the system's thread would; a Ctrl+C goes through
// the system as well.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <future>

#include "os/last_resort.h"
#include "os/stop_requests.h"
#include "os/win32/console_stop_handler.h"

namespace relay::os {
namespace {

constexpr DWORD kWakeLimitMs = 10000;

bool Signalled(WakeHandle wake, DWORD limit_ms) {
  return ::WaitForSingleObject(reinterpret_cast<HANDLE>(wake), limit_ms) == WAIT_OBJECT_0;
}

// Stands in for the port's release: it counts its runs.
std::atomic<int> last_resort_runs{0};
void CountLastResort() noexcept { ++last_resort_runs; }

class StopRequestsWin32 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetLastResort(CountLastResort); }
  void SetUp() override { last_resort_runs = 0; }
};

TEST_F(StopRequestsWin32, NoneWhileNothingAsked) {
  const StopRequests requests;
  EXPECT_FALSE(requests.Requested());
  EXPECT_EQ(requests.Signal(), 0);
  EXPECT_EQ(requests.ExitStatus(3), 3);
  EXPECT_FALSE(Signalled(requests.Wake(), 0));
}

TEST_F(StopRequestsWin32, EachConsoleEventIsNotedAsItsSignal) {
  const struct {
    DWORD event;
    BOOL handled;  // FALSE: the system ends the process once the handler returns
    int signal_number;
    int exit_status;
  } kCases[] = {
      {CTRL_C_EVENT, TRUE, SIGINT, 130},          {CTRL_BREAK_EVENT, TRUE, SIGBREAK, 149},
      {CTRL_CLOSE_EVENT, FALSE, SIGTERM, 143},    {CTRL_LOGOFF_EVENT, FALSE, SIGTERM, 143},
      {CTRL_SHUTDOWN_EVENT, FALSE, SIGTERM, 143},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "console event " << c.event);
    last_resort_runs = 0;
    const StopRequests requests;
    EXPECT_EQ(HandleConsoleStopEvent(c.event), c.handled);
    EXPECT_TRUE(Signalled(requests.Wake(), 0));
    EXPECT_EQ(requests.Signal(), c.signal_number);
    EXPECT_EQ(requests.ExitStatus(0), c.exit_status);
    // The port is put back from the handler only when the loop gets no turn.
    EXPECT_EQ(last_resort_runs, c.handled ? 0 : 1);
  }
}

TEST_F(StopRequestsWin32, TheFirstRequestIsKeptWhateverFollows) {
  {
    const StopRequests requests;
    HandleConsoleStopEvent(CTRL_C_EVENT);
    HandleConsoleStopEvent(CTRL_BREAK_EVENT);
    EXPECT_EQ(requests.Signal(), SIGINT);
  }
  {
    const StopRequests requests;
    HandleConsoleStopEvent(CTRL_BREAK_EVENT);
    // Still put back: the process ends whatever came first.
    EXPECT_FALSE(HandleConsoleStopEvent(CTRL_CLOSE_EVENT));
    EXPECT_EQ(requests.Signal(), SIGBREAK);
    EXPECT_EQ(last_resort_runs, 1);
  }
  StopRequests requests;
  requests.NoteDisplayLost();
  HandleConsoleStopEvent(CTRL_C_EVENT);
  EXPECT_TRUE(requests.Requested());
  EXPECT_EQ(requests.Signal(), 0);
  EXPECT_EQ(requests.ExitStatus(7), 7);
}

TEST_F(StopRequestsWin32, AWaitingLoopIsWokenFromAnotherThread) {
  const StopRequests requests;
  auto woken =
      std::async(std::launch::async, [&] { return Signalled(requests.Wake(), kWakeLimitMs); });
  HandleConsoleStopEvent(CTRL_BREAK_EVENT);
  EXPECT_TRUE(woken.get());
}

TEST_F(StopRequestsWin32, ARequestBeforeTheLoopWaitsIsNotLost) {
  const StopRequests requests;
  HandleConsoleStopEvent(CTRL_C_EVENT);
  // A loop that looks now, and one that looks again after a first turn.
  EXPECT_TRUE(Signalled(requests.Wake(), 0));
  EXPECT_TRUE(Signalled(requests.Wake(), 0));
}

TEST_F(StopRequestsWin32, TheNextObjectStartsAfresh) {
  {
    const StopRequests requests;
    HandleConsoleStopEvent(CTRL_C_EVENT);
  }
  const StopRequests next;
  EXPECT_FALSE(next.Requested());
  EXPECT_FALSE(Signalled(next.Wake(), 0));
}

// The handler installed is the one the system calls: a Ctrl+C sent to the
// console (Wine sends no Ctrl+Break). The test gets a console of its own
// first, since an event sent to a console reaches every process attached to
// it, and the test's runner must not get one.
TEST_F(StopRequestsWin32, CtrlCFromTheConsoleReachesTheHandler) {
  ::FreeConsole();
  if (!::AllocConsole()) GTEST_SKIP() << "no console of its own: error " << ::GetLastError();
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  {
    const StopRequests requests;
    EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << ::GetLastError();
    EXPECT_TRUE(Signalled(requests.Wake(), kWakeLimitMs));
    EXPECT_EQ(requests.Signal(), SIGINT);
  }
  ::FreeConsole();
}

}  // namespace
}  // namespace relay::os
