#pragma once

// The relays as the status byte carries them, and in words.

#include <cstdint>
#include <optional>
#include <string>

#include "board_check/exchange_record.h"
#include "protocol/relay_panel.h"
#include "protocol/relay_report.h"

namespace relay::board_check {

// Mask bit 3 (8) is relay 0 ... bit 0 (1) is relay 3, as the window reads it.
using RelayMask = std::uint8_t;
constexpr RelayMask WindowBit(int relay) { return static_cast<RelayMask>(0x08 >> relay); }

// The mask a reply that names every relay stands for; nothing when it
// leaves any relay out.
std::optional<RelayMask> MaskOf(const RelayReport& relays);
RelayReport ReportOf(RelayMask mask);

// The last frame of the exchange that names every relay: a status, or an
// all-on or all-off reply.
std::optional<Frame> WholeStateFrame(const ExchangeRecord& record);
std::optional<RelayMask> WholeStateOf(const ExchangeRecord& record);

// "0 on, 1 off, 2 off, 3 on" in the user's language.
std::string RelayWords(RelayMask mask);
// The relays whose bits are set: "relay 2", "relays 0 and 3"; "no relay".
std::string RelaysNamed(RelayMask mask);

}  // namespace relay::board_check
