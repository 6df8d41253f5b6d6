#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace relay::sim {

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
// How a board's firmware answers "#TST" when every relay is off. Boards
// differ: some send "@TX0", as for "#TX0"; others follow the status rule to
// the letter and send "@TS" + (0x40 + 0), "@TS@", which the window ignores.
enum class AllOffStatus { kAllOffFrame, kStatusFrame };

class BoardLogic {
 public:
  explicit BoardLogic(RelayMask initial = 0, AllOffStatus all_off = AllOffStatus::kAllOffFrame)
      : mask_(initial & kAllRelaysOn), all_off_(all_off) {}

  // Takes received bytes, returns the reply bytes they call for (may be empty).
  std::string Feed(std::string_view bytes);

  RelayMask Mask() const { return mask_; }
  void SetMask(RelayMask mask) { mask_ = mask & kAllRelaysOn; }

  // The answer to "#TST": "@TS" + (0x40 + mask); when every relay is off,
  // "@TX0" (the panel ignores a status of mask 0) unless the firmware is told
  // to send "@TS@".
  std::string StatusReply() const;

 private:
  std::string Execute(std::string_view command);

  RelayMask mask_;
  AllOffStatus all_off_;
  std::string partial_;
};

}  // namespace relay::sim
