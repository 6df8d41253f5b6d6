#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// The relay states as one mask, laid out as the board's status byte carries
// it: bit 3 is relay 0, bit 2 relay 1, bit 1 relay 2, bit 0 relay 3.
using RelayMask = std::uint8_t;

inline constexpr RelayMask kAllRelaysOn = 0x0F;

constexpr RelayMask RelayBit(int relay) { return static_cast<RelayMask>(0x08 >> relay); }

// What the board's firmware does with the bytes it receives, without any I/O.
//
// Commands are four bytes starting with '#': "#Rd1"/"#Rd0" (d in '0'..'3'),
// "#TX1"/"#TX0" and "#TST". Bytes outside a command are skipped; a '#'
// always starts a new command, dropping any partial one, so garbage costs at
// most the command it interrupts. A complete four bytes that name no command
// are ignored. Partial commands carry over from one Feed to the next.
class BoardLogic {
 public:
  explicit BoardLogic(RelayMask initial = 0) : mask_(initial & kAllRelaysOn) {}

  // Takes received bytes, returns the reply bytes they call for (may be empty).
  std::string Feed(std::string_view bytes);

  RelayMask Mask() const { return mask_; }
  void SetMask(RelayMask mask) { mask_ = mask & kAllRelaysOn; }

  // The answer to "#TST": "@TS" + (0x40 + mask), or "@TX0" when every relay
  // is off, since the panel ignores a status of mask 0.
  std::string StatusReply() const;

 private:
  std::string Execute(std::string_view command);

  RelayMask mask_;
  std::string partial_;
};

}  // namespace sim
