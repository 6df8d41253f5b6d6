/*
 * Checks the path from an exchange log to a verdict: answers become samples, samples become a
 * median, p99 and worst, and those are judged against a bound. Times are built by hand, so no
 * board or clock is involved.
 */
#include "board_check/reply_times.h"

#include <gtest/gtest.h>

namespace relay::board_check {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

std::vector<Clock::duration> Millis(std::initializer_list<int> values) {
  std::vector<Clock::duration> samples;
  for (const int value : values) samples.push_back(milliseconds(value));
  return samples;
}

// The nearest rank always picks a real sample: of four, the median is rank 2, so 2 ms and not 2.5,
// and p99 is rank 3.96 rounded up to 4.
TEST(ReplyTimes, MedianAndP99ByNearestRank) {
  const ReplyTimes one = TimesOf(Millis({7}));
  EXPECT_EQ(one.count, 1u);
  EXPECT_EQ(one.median, milliseconds(7));
  EXPECT_EQ(one.p99, milliseconds(7));
  // Given out of order, because callers need not sort.
  const ReplyTimes four = TimesOf(Millis({4, 1, 3, 2}));
  EXPECT_EQ(four.median, milliseconds(2));
  EXPECT_EQ(four.p99, milliseconds(4));
  EXPECT_EQ(four.worst, milliseconds(4));
  std::vector<Clock::duration> hundred;
  for (int i = 1; i <= 100; ++i) hundred.push_back(milliseconds(i));
  const ReplyTimes many = TimesOf(hundred);
  EXPECT_EQ(many.median, milliseconds(50));
  EXPECT_EQ(many.p99, milliseconds(99));
  EXPECT_EQ(many.worst, milliseconds(100));
  EXPECT_EQ(TimesOf({}).count, 0u);
}

ReplyTimes Times(Clock::duration median, Clock::duration worst) {
  // The count is not zero, so that the verdict rests on the times alone.
  return {3, median, worst, worst};
}

// Each bound on both sides: at it passes, just past it does not.
TEST(ReplyTimes, WarnsPastAHundredMillisecondsAndFailsPastRelayctlsBound) {
  const milliseconds bound{1000};
  EXPECT_EQ(VerdictOf(Times(milliseconds(100), milliseconds(100)), bound), Verdict::kPass);
  EXPECT_EQ(VerdictOf(Times(milliseconds(100) + microseconds(1), milliseconds(101)), bound),
            Verdict::kWarn);
  EXPECT_EQ(VerdictOf(Times(milliseconds(1), bound), bound), Verdict::kPass);
  EXPECT_EQ(VerdictOf(Times(milliseconds(1), bound + microseconds(1)), bound), Verdict::kFail);
  // Both limits are passed here, and the failure outranks the warning.
  EXPECT_EQ(VerdictOf(Times(milliseconds(200), bound + microseconds(1)), bound), Verdict::kFail);
  // No samples at all is a failure, not a pass.
  EXPECT_EQ(VerdictOf({}, bound), Verdict::kFail);
}

TEST(ReplyTimes, LineTimeOfFourBytesAtTenBitsEach) {
  // 40 bits at 9600 baud take 4,166,666.67 ns, cut down to whole nanoseconds.
  EXPECT_EQ(LineTime("9600"), std::chrono::nanoseconds(4'166'666));
  EXPECT_EQ(LineTime("115200"), std::chrono::nanoseconds(347'222));
}

TEST(ReplyTimes, SamplesOnlyTheAnswerOfTimedTurns) {
  std::deque<ExchangeRecord> log(3);
  log[0].timed = true;
  log[0].frames = {{{"@R01", {}}, 4, milliseconds(5)}, {{"@R11", {}}, 8, milliseconds(9)}};
  // Index 1 picks the 9 ms frame; the 5 ms one before it is no sample.
  log[0].answer = 1;
  log[1].timed = true;  // no answer: nothing to time
  log[1].frames = {{{"@R21", {}}, 4, milliseconds(3)}};
  log[2].frames = {{{"@R31", {}}, 4, milliseconds(2)}};  // a burst or noise: not timed
  log[2].answer = 0;
  EXPECT_EQ(ReplySamples(log), Millis({9}));
}

}  // namespace
}  // namespace relay::board_check
