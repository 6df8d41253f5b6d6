#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sim/firmware_faults.h"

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
// are ignored. Partial commands carry over from one Feed to the next. Each
// Feed is one piece of what the line brought, as one read takes it; the
// faults (sim/firmware_faults.h) that lose commands work on those pieces.
//
// How a board's firmware answers "#TST" when every relay is off. Boards
// differ: some send "@TX0", as for "#TX0"; others follow the status rule to
// the letter and send "@TS" + (0x40 + 0), "@TS@", which the window ignores.
enum class AllOffStatus { kAllOffFrame, kStatusFrame };

class BoardLogic {
 public:
  explicit BoardLogic(RelayMask initial = 0, AllOffStatus all_off = AllOffStatus::kAllOffFrame,
                      FaultSet faults = {})
      : mask_(initial & kAllRelaysOn), all_off_(all_off), faults_(faults) {}

  // Takes received bytes, returns the reply bytes they call for (may be empty).
  std::string Feed(std::string_view bytes);

  RelayMask Mask() const { return mask_; }
  void SetMask(RelayMask mask) { mask_ = mask & kAllRelaysOn; }
  // As the board starting up: every relay off, no command half received.
  void Reset() {
    mask_ = 0;
    partial_.clear();
  }

  // The answer to "#TST": "@TS" + (0x40 + mask); when every relay is off,
  // "@TX0" (the panel ignores a status of mask 0) unless the firmware is told
  // to send "@TS@".
  std::string StatusReply() const;

 private:
  std::string Take(std::string_view command);
  std::string Execute(std::string_view command);
  std::string Answer(std::string reply) const;

  RelayMask mask_;
  AllOffStatus all_off_;
  FaultSet faults_;
  std::string partial_;
  bool took_one_ = false;  // in this Feed, a command has been carried out
};

}  // namespace relay::sim
