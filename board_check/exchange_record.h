#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "protocol/reply_tracker.h"

namespace relay::board_check {

using Clock = std::chrono::steady_clock;

// A frame the window's recogniser acted on, where it stood among the bytes
// of its exchange and when it came.
struct HeardFrame {
  Frame frame;
  std::size_t end = 0;      // just past its last byte in ExchangeRecord::received
  Clock::duration after{};  // from the end of the last write to the read that completed it
};

// One turn on the line: what was written, in how many writes, and what came
// back until the turn was over.
struct ExchangeRecord {
  std::vector<std::string> writes;
  std::string received;
  std::vector<HeardFrame> frames;
  // The frame that gave the turn what it waited for; none when nothing did.
  std::optional<std::size_t> answer;
  // One command alone on the line, answered by one frame: its reply time
  // tells how fast the board answers.
  bool timed = false;
  bool taken = true;  // the port took every write

  std::string Sent() const;
  std::vector<std::string> FrameTexts() const;
};

}  // namespace relay::board_check
