#include "sim/board_logic.h"

namespace relay::sim {
namespace {

constexpr std::size_t kCommandLength = 4;

bool IsRelayDigit(char c) { return c >= '0' && c <= '3'; }
bool IsSwitchValue(char c) { return c == '0' || c == '1'; }

}  // namespace

std::string BoardLogic::Feed(std::string_view bytes) {
  std::string replies;
  for (const char byte : bytes) {
    if (byte == '#') {
      partial_.assign(1, byte);
      continue;
    }
    if (partial_.empty()) continue;
    partial_.push_back(byte);
    if (partial_.size() == kCommandLength) {
      replies += Execute(partial_);
      partial_.clear();
    }
  }
  return replies;
}

std::string BoardLogic::StatusReply() const {
  if (mask_ == 0 && all_off_ == AllOffStatus::kAllOffFrame) return "@TX0";
  return std::string("@TS") + static_cast<char>(0x40 + mask_);
}

std::string BoardLogic::Execute(std::string_view command) {
  if (command == "#TST") return StatusReply();
  const char value = command[3];
  if (command.substr(0, 3) == "#TX" && IsSwitchValue(value)) {
    SetMask(value == '1' ? kAllRelaysOn : 0);
    return std::string("@TX") + value;
  }
  const char relay = command[2];
  if (command[1] == 'R' && IsRelayDigit(relay) && IsSwitchValue(value)) {
    const RelayMask bit = RelayBit(relay - '0');
    SetMask(static_cast<RelayMask>(value == '1' ? (mask_ | bit) : (mask_ & ~bit)));
    return std::string("@R") + relay + value;
  }
  return {};
}

}  // namespace relay::sim
