#pragma once

// What the checks learn about the board as they go, for the checks after
// them and for putting the relays back at the end.

#include <optional>
#include <string>
#include <vector>

#include "board_check/bit_order.h"
#include "protocol/reply_tracker.h"

namespace relay::board_check {

struct Findings {
  std::string baud;  // the speed the check runs at, such as "115200"
  // The board's status frame as the check found it.
  std::optional<Frame> found;
  // The order of the status bits, once switching single relays showed it.
  std::optional<BitOrder> bit_order;
  // The relay commands the board answered with their frames, in the order
  // they were sent: the burst is made of these.
  std::vector<std::string> answered;
};

}  // namespace relay::board_check
