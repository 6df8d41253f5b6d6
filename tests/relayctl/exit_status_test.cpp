// Scripts rely on relayctl's statuses; every outcome maps here.
#include "relayctl/exit_status.h"

#include <gtest/gtest.h>

#include <csignal>

namespace relay::relayctl {
namespace {

TEST(ExitStatus, FollowsTheOutcome) {
  // Error values convert to std::error_code by themselves, while std::errc values need
  // make_error_code. An empty error_code means success. Busy has a status of its own; a refused
  // permission shares one with finding no port.
  const struct {
    std::error_code outcome;
    int status;
  } kCases[] = {
      {{}, kExitDone},
      {relay::os::Error::kBadArguments, kExitUsage},
      {relay::os::Error::kNoPortFound, kExitCannotOpen},
      {std::make_error_code(std::errc::device_or_resource_busy), kExitBusy},
      {std::make_error_code(std::errc::permission_denied), kExitCannotOpen},
      {relay::os::Error::kNoReply, kExitFailed},
      {relay::os::Error::kContradicted, kExitFailed},
      {relay::os::Error::kNotSent, kExitFailed},
      {relay::os::Error::kTooFewFrames, kExitFailed},
      {relay::os::Error::kOutputFailed, kExitFailed},
      {relay::os::Error::kUnexpected, kExitFailed},
  };
  // The 0 stands for no signal received, which leaves the outcome to decide.
  for (const auto& c : kCases) EXPECT_EQ(ExitStatusOf(c.outcome, 0), c.status) << c.outcome;
}

// Once a signal is given, the status is kExitSignalBase plus its number, whether the run had
// succeeded, stopped or failed.
TEST(ExitStatus, StopSignalOutranksEveryOutcome) {
  EXPECT_EQ(ExitStatusOf({}, SIGTERM), kExitSignalBase + SIGTERM);
  EXPECT_EQ(ExitStatusOf(relay::os::Error::kStopped, SIGINT), kExitSignalBase + SIGINT);
  EXPECT_EQ(ExitStatusOf(relay::os::Error::kNoReply, SIGABRT), kExitSignalBase + SIGABRT);
}

}  // namespace
}  // namespace relay::relayctl
