// The stop requests on POSIX: real signals raised in the test's own process,
// the handlers StopRequests installs noting them. The first request is the
// one kept, whatever follows; the wake descriptor becomes readable at the
// first and stays so, for a loop that starts watching only later.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "os/stop_requests.h"

namespace relay::os {
namespace {

using namespace std::chrono_literals;

// Every wait for a request is bounded; a sanitizer may deliver a signal only
// at the next call it watches, which poll() is.
constexpr auto kWakeLimit = 10s;

bool Readable(WakeHandle wake, std::chrono::milliseconds limit) {
  pollfd watched{static_cast<int>(wake), POLLIN, 0};
  return ::poll(&watched, 1, static_cast<int>(limit.count())) == 1 &&
         (watched.revents & POLLIN) != 0;
}

// Raises `signal_number` in this process and waits until it has been taken:
// the wake descriptor is readable from the first request on, so after the
// first this only gives a deferred handler its chance to run.
void Raise(const StopRequests& requests, int signal_number) {
  ASSERT_EQ(::raise(signal_number), 0);
  ASSERT_TRUE(Readable(requests.Wake(), kWakeLimit));
}

bool DefaultAction(int signal_number) {
  struct sigaction action {};
  return ::sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_DFL;
}

TEST(StopRequests, NoneWhileNothingAsked) {
  const StopRequests requests;
  EXPECT_FALSE(requests.Requested());
  EXPECT_EQ(requests.Signal(), 0);
  EXPECT_EQ(requests.ExitStatus(3), 3);
  EXPECT_FALSE(Readable(requests.Wake(), 0ms));
}

TEST(StopRequests, EachStopSignalIsNotedWithItsExitStatus) {
  const struct {
    int signal_number;
    int exit_status;
  } kCases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}, {SIGQUIT, 131}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    const StopRequests requests;
    Raise(requests, c.signal_number);
    EXPECT_TRUE(requests.Requested());
    EXPECT_EQ(requests.Signal(), c.signal_number);
    EXPECT_EQ(requests.ExitStatus(0), c.exit_status);
  }
}

TEST(StopRequests, TheFirstRequestIsKeptWhateverFollows) {
  const struct {
    int first;   // 0: the display lost
    int second;  // likewise
    int kept;
  } kCases[] = {
      {SIGINT, SIGTERM, SIGINT},
      {SIGHUP, SIGINT, SIGHUP},
      {SIGTERM, 0, SIGTERM},
      {0, SIGTERM, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    StopRequests requests;
    for (const int request : {c.first, c.second}) {
      if (request == 0) {
        requests.NoteDisplayLost();
      } else {
        Raise(requests, request);
      }
    }
    EXPECT_TRUE(requests.Requested());
    EXPECT_EQ(requests.Signal(), c.kept);
    EXPECT_EQ(requests.ExitStatus(7), c.kept != 0 ? 128 + c.kept : 7);
  }
}

TEST(StopRequests, AWaitingLoopIsWokenFromAnotherThread) {
  const StopRequests requests;
  auto woken =
      std::async(std::launch::async, [&] { return Readable(requests.Wake(), kWakeLimit); });
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  EXPECT_TRUE(woken.get());
  EXPECT_EQ(requests.Signal(), SIGTERM);
}

TEST(StopRequests, ARequestBeforeTheLoopWatchesIsNotLost) {
  StopRequests requests;
  requests.NoteDisplayLost();
  // A loop that looks now, and one that looks again after a first turn.
  EXPECT_TRUE(Readable(requests.Wake(), 0ms));
  EXPECT_TRUE(Readable(requests.Wake(), 0ms));
  EXPECT_TRUE(requests.Requested());
  EXPECT_EQ(requests.Signal(), 0);
}

TEST(StopRequests, BrokenPipeIsARequestOnlyWhenAskedFor) {
  {
    const StopRequests requests;
    EXPECT_TRUE(DefaultAction(SIGPIPE));
  }
  const StopRequests requests(BrokenPipe::kStopRequest);
  Raise(requests, SIGPIPE);
  EXPECT_EQ(requests.Signal(), SIGPIPE);
  EXPECT_EQ(requests.ExitStatus(0), 141);
}

TEST(StopRequests, EndingGivesTheSignalsBackAndTheNextStartsAfresh) {
  {
    const StopRequests requests(BrokenPipe::kStopRequest);
    Raise(requests, SIGINT);
    EXPECT_FALSE(DefaultAction(SIGINT));
  }
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE})
    EXPECT_TRUE(DefaultAction(signal_number)) << strsignal(signal_number);
  const StopRequests next;
  EXPECT_FALSE(next.Requested());
  EXPECT_FALSE(Readable(next.Wake(), 0ms));
}

}  // namespace
}  // namespace relay::os
