/*
 * Takes the answer times out of the log, reduces them to median, 99th percentile and worst, and
 * draws a verdict from those.
 */
#include "board_check/reply_times.h"

#include <algorithm>
#include <string>

namespace relay::board_check {
namespace {

constexpr long long kBitsPerFrame = 4 * 10;

// The value at or below which `share` percent of the sorted samples lie.
Clock::duration NearestRank(const std::vector<Clock::duration>& sorted, std::size_t share) {
  // Adding 99 rounds the division up: for 10 samples, 50 percent gives rank 5 and 99 percent rank
  // 10, the slowest.
  const std::size_t rank = (sorted.size() * share + 99) / 100;
  return sorted[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace

ReplyTimes TimesOf(std::vector<Clock::duration> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  return {samples.size(), NearestRank(samples, 50), NearestRank(samples, 99), samples.back()};
}

std::vector<Clock::duration> ReplySamples(const std::deque<ExchangeRecord>& log) {
  std::vector<Clock::duration> samples;
  for (const ExchangeRecord& record : log)
    if (record.timed && record.answer) samples.push_back(record.frames[*record.answer].after);
  return samples;
}

Verdict VerdictOf(const ReplyTimes& times, std::chrono::milliseconds relayctl_bound) {
  // Must come first: the zero times of an empty set would otherwise pass.
  if (times.count == 0) return Verdict::kFail;
  // A reply exactly at the bound still counts as in time.
  if (times.worst > relayctl_bound) return Verdict::kFail;
  if (times.median > kSlowReply) return Verdict::kWarn;
  return Verdict::kPass;
}

Clock::duration LineTime(const std::string& baud) {
  // Throws if the text does not start with a number. At 9600 baud the result is 40 bits in about
  // 4.17 ms.
  const long long bits_per_second = std::stoll(baud);
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::nanoseconds(kBitsPerFrame * 1'000'000'000LL / std::max(bits_per_second, 1LL)));
}

}  // namespace relay::board_check
