#pragma once

#include <string_view>

namespace relay {

// Whether `reply`, a frame as the reply tracker gives it ("@R21", "@TSI"),
// answers `command`. The board's replies mirror its commands: "@R2" and the
// state answer "#R21" and "#R20", "@TX" and the state "#TX1" and "#TX0", a
// status frame "#TST". A frame that answers another command was meant for
// that one, perhaps sent by an earlier program whose wait ran out, and says
// nothing about this one: a late status is no word on a relay just switched.
bool Answers(std::string_view reply, std::string_view command);

}  // namespace relay
