#pragma once

// What a command is for, as the board's replies can tell it: the command's
// bytes, and the state each relay must be reported in for it to be done.

#include <array>
#include <string_view>

#include "protocol/relay_panel.h"
#include "protocol/relay_report.h"

namespace relay {

struct Goal {
  enum class Want { kNothing, kAnyState, kOn, kOff };
  std::string_view command;  // one of the command set's constants
  std::array<Want, kRelayCount> wants{};
};

// Whether the replies, latest last, say what the goal wants of every relay.
bool Fulfils(const RelayReport& relays, const Goal& goal);

// A relay the goal wants in one state that the replies show in the other.
bool Contradicts(const RelayReport& relays, const Goal& goal);

}  // namespace relay
