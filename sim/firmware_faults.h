#pragma once

// Faulty firmware, for the people who write a board's firmware and the tools
// that check it: each fault is one small, common mistake made on top of the
// good firmware, so a checker can be shown to catch it. None is on unless
// asked for; several may be on at once.

#include <bitset>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace relay::sim {

enum class FirmwareFault {
  kReversedStatus,  // the status byte's bits in reverse order: bit 0 is relay 0
  kSilentRelay,     // relay 3's commands are carried out but never answered
  kLateReplies,     // every reply comes 200 ms late
  kLineEnding,      // "\r\n" after every reply
  kEcho,            // every byte received echoed back, a command before its reply
  kResetOnOpen,     // every relay off each time a program opens the port
  kLosesSecond,     // of two commands that come together, the second is lost
  kDropsSplit,      // a command that does not come whole in one piece is lost
  kAnswersUnknown,  // a command it does not know answered with the status
};
inline constexpr std::size_t kFirmwareFaultCount = 9;

struct FirmwareFaultInfo {
  FirmwareFault fault;
  std::string_view name;         // as --fault takes it, such as "reversed-status"
  std::string_view description;  // one line for --help
};

// Every fault, in the order above.
std::span<const FirmwareFaultInfo> FirmwareFaults();
std::optional<FirmwareFault> FirmwareFaultNamed(std::string_view name);

// The relay the silent-relay fault leaves unanswered, and how late the
// late-replies fault answers.
inline constexpr int kSilentRelay = 3;
inline constexpr int kLateReplyMs = 200;

class FaultSet {
 public:
  FaultSet() = default;
  FaultSet(std::initializer_list<FirmwareFault> faults) {
    for (const FirmwareFault fault : faults) Add(fault);
  }
  void Add(FirmwareFault fault) { bits_.set(static_cast<std::size_t>(fault)); }
  bool Has(FirmwareFault fault) const { return bits_.test(static_cast<std::size_t>(fault)); }
  bool Empty() const { return bits_.none(); }

 private:
  std::bitset<kFirmwareFaultCount> bits_;
};

}  // namespace relay::sim
