/*
 * Plays the firmware as a byte-driven state machine: Feed gathers four-byte commands in partial_,
 * Take decides whether each is carried out, Execute changes the mask and forms the reply, and
 * Answer adds the line ending if that fault is set. The mask and a partial command outlast a Feed,
 * while took_one_ starts afresh with each.
 */
#include "sim/board_logic.h"

namespace relay::sim {
namespace {

constexpr std::size_t kCommandLength = 4;

bool IsRelayDigit(char c) { return c >= '0' && c <= '3'; }
bool IsSwitchValue(char c) { return c == '0' || c == '1'; }

// The mask with relay 0 in bit 0 ... relay 3 in bit 3.
RelayMask Reversed(RelayMask mask) {
  RelayMask reversed = 0;
  // Relay 0 alone, 0x08, becomes 0x01; relays 0 and 1, 0x0C, become 0x03.
  for (int bit = 0; bit < 4; ++bit)
    if ((mask & (1 << bit)) != 0) reversed = static_cast<RelayMask>(reversed | (0x08 >> bit));
  return reversed;
}

}  // namespace

std::string BoardLogic::Feed(std::string_view bytes) {
  using enum FirmwareFault;
  std::string replies;
  took_one_ = false;
  for (const char byte : bytes) {
    // The echo is added first, so a command's last byte comes back ahead of its reply.
    if (faults_.Has(kEcho)) replies += byte;
    if (byte == '#') {
      partial_.assign(1, byte);
      continue;
    }
    if (partial_.empty()) continue;
    partial_.push_back(byte);
    if (partial_.size() == kCommandLength) {
      replies += Take(partial_);
      partial_.clear();
    }
  }
  if (faults_.Has(kDropsSplit)) partial_.clear();
  return replies;
}

std::string BoardLogic::StatusReply() const {
  if (mask_ == 0 && all_off_ == AllOffStatus::kAllOffFrame) return "@TX0";
  const RelayMask sent = faults_.Has(FirmwareFault::kReversedStatus) ? Reversed(mask_) : mask_;
  // Relays 0 and 2 on give mask 0x0A, sent as 0x4A, the letter J.
  return std::string("@TS") + static_cast<char>(0x40 + sent);
}

// A command the firmware knows, unless it came right behind another one and
// the firmware loses those.
std::string BoardLogic::Take(std::string_view command) {
  if (took_one_ && faults_.Has(FirmwareFault::kLosesSecond)) {
    // Clearing the flag loses just one command: of three status requests in one piece, the first
    // and third are answered.
    took_one_ = false;
    return {};
  }
  std::string reply = Execute(command);
  took_one_ = !reply.empty();
  return Answer(std::move(reply));
}

// Needs exactly four bytes, as Feed passes them, because it indexes up to command[3].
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
    // Switching relay 1 off with all on clears bit 0x04: 0x0F becomes 0x0B.
    SetMask(static_cast<RelayMask>(value == '1' ? (mask_ | bit) : (mask_ & ~bit)));
    if (relay - '0' == kSilentRelay && faults_.Has(FirmwareFault::kSilentRelay)) return {};
    return std::string("@R") + relay + value;
  }
  if (faults_.Has(FirmwareFault::kAnswersUnknown)) return StatusReply();
  return {};
}

std::string BoardLogic::Answer(std::string reply) const {
  if (!reply.empty() && faults_.Has(FirmwareFault::kLineEnding)) reply += "\r\n";
  return reply;
}

}  // namespace relay::sim
