// Scripts rely on relayctl's statuses, and its messages on the outcomes'
// words: every outcome maps here.
#include "relayctl/outcome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string_view>

#include "relayctl/exit_status.h"

namespace relay::relayctl {
namespace {

// C++ cannot list an enum's values, so this list is kept by hand. A new Outcome has to be added
// here, or the check for distinct words below passes over it.
constexpr Outcome kEveryOutcome[] = {
    Outcome::kDone,         Outcome::kBadArguments, Outcome::kNoPortFound,  Outcome::kCannotOpen,
    Outcome::kBusy,         Outcome::kNoReply,      Outcome::kContradicted, Outcome::kNotSent,
    Outcome::kTooFewFrames, Outcome::kOutputFailed, Outcome::kStopped,      Outcome::kUnexpected,
};

TEST(ExitStatus, FollowsTheOutcome) {
  // kStopped is not in this table, as it goes with a signal; the stop signal test below covers it.
  const struct {
    Outcome outcome;
    int status;
  } kCases[] = {
      {Outcome::kDone, kExitDone},
      {Outcome::kBadArguments, kExitUsage},
      {Outcome::kNoPortFound, kExitCannotOpen},
      {Outcome::kCannotOpen, kExitCannotOpen},
      {Outcome::kBusy, kExitBusy},
      {Outcome::kNoReply, kExitFailed},
      {Outcome::kContradicted, kExitFailed},
      {Outcome::kNotSent, kExitFailed},
      {Outcome::kTooFewFrames, kExitFailed},
      {Outcome::kOutputFailed, kExitFailed},
      {Outcome::kUnexpected, kExitFailed},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(ExitStatusOf(c.outcome, 0), c.status) << WordsOf(c.outcome);
}

// A port another program holds may be waited for; whatever else keeps a
// port from opening cannot be.
TEST(ExitStatus, OfAPortThatWouldNotOpenTellsBusyApart) {
  // Goes through both steps: OutcomeOfOpening turns the system's error into an Outcome, and
  // ExitStatusOf turns that into the status. Only device_or_resource_busy leads to kExitBusy.
  const struct {
    std::errc why;
    int status;
  } kCases[] = {
      {std::errc::device_or_resource_busy, kExitBusy},
      {std::errc::permission_denied, kExitCannotOpen},
      {std::errc::no_such_device, kExitCannotOpen},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(ExitStatusOf(OutcomeOfOpening(std::make_error_code(c.why)), 0), c.status)
        << std::make_error_code(c.why).message();
}

// The signal is looked at first: even kDone with SIGTERM ends as kExitSignalBase + SIGTERM, not as
// success.
TEST(ExitStatus, StopSignalOutranksEveryOutcome) {
  EXPECT_EQ(ExitStatusOf(Outcome::kDone, SIGTERM), kExitSignalBase + SIGTERM);
  EXPECT_EQ(ExitStatusOf(Outcome::kStopped, SIGINT), kExitSignalBase + SIGINT);
  EXPECT_EQ(ExitStatusOf(Outcome::kNoReply, SIGABRT), kExitSignalBase + SIGABRT);
}

TEST(OutcomeWords, AreTheOnesTheMessagesSay) {
  EXPECT_EQ(WordsOf(Outcome::kNoReply), "no reply from the board");
  EXPECT_EQ(WordsOf(Outcome::kNoPortFound), "no serial port found that can be opened");
  EXPECT_EQ(WordsOf(Outcome::kOutputFailed), "cannot write the output");
  EXPECT_EQ(WordsOf(Outcome::kBusy), "busy");
}

// A row copied and not changed would give two outcomes one meaning.
TEST(OutcomeWords, EachOutcomeHasItsOwn) {
  // Holds views, not copies, so the text that WordsOf returns has to outlive the call.
  std::set<std::string_view> seen;
  for (const Outcome outcome : kEveryOutcome) {
    EXPECT_FALSE(WordsOf(outcome).empty());
    // insert reports false in second when equal words are already in the set, and the message then
    // prints the words that are shared.
    EXPECT_TRUE(seen.insert(WordsOf(outcome)).second) << WordsOf(outcome);
  }
}

}  // namespace
}  // namespace relay::relayctl
