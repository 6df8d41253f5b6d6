// Scripts rely on relayctl's statuses; every outcome maps here.
#include "relayctl/exit_status.h"

#include <gtest/gtest.h>

#include <csignal>

namespace relayctl {
namespace {

TEST(ExitStatus, FollowsTheOutcome) {
  // std::errc values go through make_error_code because that enum converts to an error_condition,
  // not to an error_code; os::Error converts directly. The empty outcome is success.
  const struct {
    std::error_code outcome;
    int status;
  } kCases[] = {
      {{}, kExitDone},
      {os::Error::kBadArguments, kExitUsage},
      {os::Error::kNoPortFound, kExitCannotOpen},
      {std::make_error_code(std::errc::device_or_resource_busy), kExitCannotOpen},
      {std::make_error_code(std::errc::permission_denied), kExitCannotOpen},
      {os::Error::kNoReply, kExitFailed},
      {os::Error::kContradicted, kExitFailed},
      {os::Error::kNotSent, kExitFailed},
      {os::Error::kTooFewFrames, kExitFailed},
      {os::Error::kOutputFailed, kExitFailed},
      {os::Error::kUnexpected, kExitFailed},
  };
  // Signal number 0 stands for a run that no signal stopped.
  for (const auto& c : kCases) EXPECT_EQ(ExitStatusOf(c.outcome, 0), c.status) << c.outcome;
}

// The status is the base plus the signal number: SIGINT is 2 and ends as 130, whether the outcome
// was success or a failure.
TEST(ExitStatus, StopSignalOutranksEveryOutcome) {
  EXPECT_EQ(ExitStatusOf({}, SIGTERM), kExitSignalBase + SIGTERM);
  EXPECT_EQ(ExitStatusOf(os::Error::kStopped, SIGINT), kExitSignalBase + SIGINT);
  EXPECT_EQ(ExitStatusOf(os::Error::kNoReply, SIGABRT), kExitSignalBase + SIGABRT);
}

}  // namespace
}  // namespace relayctl
