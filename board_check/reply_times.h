#pragma once

// How long the board takes to answer, over every turn of one command alone
// on the line, and what that means for the window and relayctl.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "board_check/check_result.h"
#include "board_check/exchange_record.h"

namespace relay::board_check {

// Slower than this, an operator sees the lamps lag behind the buttons.
inline constexpr std::chrono::milliseconds kSlowReply{100};

struct ReplyTimes {
  std::size_t count = 0;
  Clock::duration median{};
  Clock::duration p99{};
  Clock::duration worst{};
};

// Median and 99th percentile by nearest rank; all zero for no samples.
ReplyTimes TimesOf(std::vector<Clock::duration> samples);
// The answer's time in every timed turn that had its answer.
std::vector<Clock::duration> ReplySamples(const std::deque<ExchangeRecord>& log);

// FAIL when the slowest reply came after relayctl's bound (relayctl would
// have given up on it); WARN when the median is above kSlowReply; a single
// slow reply among fast ones is no more than a busy machine.
Verdict VerdictOf(const ReplyTimes& times, std::chrono::milliseconds relayctl_bound);

// How long the four bytes of a command or reply take on the line at `baud`
// (8N1: ten bits a byte).
Clock::duration LineTime(const std::string& baud);

}  // namespace relay::board_check
