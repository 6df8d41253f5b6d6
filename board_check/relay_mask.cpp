/*
 * Converts between per-relay states, the four-bit mask and words for the reports. WholeStateFrame
 * picks the frame that tells the whole state and WholeStateOf turns it into a mask, which the
 * checks compare and then show through RelayWords or RelaysNamed.
 */
#include "board_check/relay_mask.h"

#include <vector>

#include "board_check/fill_in.h"
#include "board_check/translation.h"

namespace relay::board_check {

std::optional<RelayMask> MaskOf(const RelayReport& relays) {
  RelayMask mask = 0;
  for (int relay = 0; relay < kRelayCount; ++relay) {
    const auto& state = relays[static_cast<std::size_t>(relay)];
    // One unnamed relay voids the whole mask, since a clear bit would pass for off.
    if (!state) return std::nullopt;
    // Relays 0 and 3 on give 0x08 | 0x01 = 0x09.
    if (*state == RelayState::kOn) mask = static_cast<RelayMask>(mask | WindowBit(relay));
  }
  return mask;
}

RelayReport ReportOf(RelayMask mask) {
  RelayReport relays;
  for (int relay = 0; relay < kRelayCount; ++relay)
    relays[static_cast<std::size_t>(relay)] =
        (mask & WindowBit(relay)) != 0 ? RelayState::kOn : RelayState::kOff;
  return relays;
}

std::optional<Frame> WholeStateFrame(const ExchangeRecord& record) {
  // Searched from the newest frame back, so a later state wins over an earlier one; replies that
  // name a single relay are passed over.
  for (auto heard = record.frames.rbegin(); heard != record.frames.rend(); ++heard)
    if (MaskOf(heard->frame.relays)) return heard->frame;
  return std::nullopt;
}

std::optional<RelayMask> WholeStateOf(const ExchangeRecord& record) {
  const auto frame = WholeStateFrame(record);
  if (!frame) return std::nullopt;
  return MaskOf(frame->relays);
}

std::string RelayWords(RelayMask mask) {
  std::string words;
  for (int relay = 0; relay < kRelayCount; ++relay) {
    if (!words.empty()) words += ", ";
    const bool on = (mask & WindowBit(relay)) != 0;
    words += FillIn(on ? Tr("{0} on") : Tr("{0} off"), {std::to_string(relay)});
  }
  return words;
}

std::string RelaysNamed(RelayMask mask) {
  std::vector<std::string> relays;
  // Bits above the low four are ignored, so 0x10 alone gives "no relay".
  for (int relay = 0; relay < kRelayCount; ++relay)
    if ((mask & WindowBit(relay)) != 0) relays.push_back(std::to_string(relay));
  if (relays.empty()) return Tr("no relay");
  if (relays.size() == 1) return FillIn(Tr("relay {0}"), {relays[0]});
  return FillIn(Tr("relays {0}"), {JoinWithAnd(relays)});
}

}  // namespace relay::board_check
