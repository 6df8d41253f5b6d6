/*
 * Pairs each fault value with its command-line name and help line in one constant table, which one
 * function hands out whole and the other searches by name.
 */
#include "sim/firmware_faults.h"

#include <algorithm>
#include <array>

namespace relay::sim {
namespace {

// Rows follow the enum's order, as the header promises. The size is kFirmwareFaultCount, so a row
// too many fails to compile, while a missing one leaves a zeroed last row that reads as
// kReversedStatus.
constexpr std::array<FirmwareFaultInfo, kFirmwareFaultCount> kFaults{{
    {FirmwareFault::kReversedStatus, "reversed-status",
     "the status byte's bits in reverse order (bit 0 is relay 0)"},
    {FirmwareFault::kSilentRelay, "silent-relay",
     "relay 3 switches but never answers its commands"},
    {FirmwareFault::kLateReplies, "late-replies", "every reply comes 200 ms late"},
    {FirmwareFault::kLineEnding, "line-ending", "a line ending (\"\\r\\n\") after every reply"},
    {FirmwareFault::kEcho, "echo",
     "every byte it receives echoed back, a command before its reply"},
    {FirmwareFault::kResetOnOpen, "reset-on-open",
     "every relay off each time a program opens the port"},
    {FirmwareFault::kLosesSecond, "loses-second",
     "of two commands that come together, the second is lost"},
    {FirmwareFault::kDropsSplit, "drops-split",
     "a command that does not come in one piece is lost"},
    {FirmwareFault::kAnswersUnknown, "answers-unknown",
     "a command it does not know is answered with the status"},
}};

}  // namespace

std::span<const FirmwareFaultInfo> FirmwareFaults() { return kFaults; }

// The match is exact, case included: "echo" gives kEcho, "Echo" gives nullopt.
std::optional<FirmwareFault> FirmwareFaultNamed(std::string_view name) {
  const auto found = std::find_if(kFaults.begin(), kFaults.end(),
                                  [&](const FirmwareFaultInfo& info) { return info.name == name; });
  if (found == kFaults.end()) return std::nullopt;
  return found->fault;
}

}  // namespace relay::sim
