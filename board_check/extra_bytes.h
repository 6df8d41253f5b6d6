#pragma once

// The bytes a board sends besides its frames, sorted by what they most
// likely are: an echo of what was sent, a line ending, anything else (a
// prompt, a greeting, debug text).

#include <deque>
#include <string>
#include <vector>

#include "board_check/exchange_record.h"

namespace relay::board_check {

// The bytes of a turn outside the frames the window found in it, each
// stretch between frames apart.
std::vector<std::string> ExtraRuns(const ExchangeRecord& record);

struct ExtraBytes {
  bool echo = false;
  bool line_ending = false;
  std::string other;                        // the first stretch that is neither
  const ExchangeRecord* example = nullptr;  // the first turn with extra bytes
};

ExtraBytes FindExtraBytes(const std::deque<ExchangeRecord>& log);

}  // namespace relay::board_check
