/*
 * Turns the status found at the start into one command per relay, then compares a fresh status
 * with it, both converted to the window's bit order.
 */
#include "board_check/put_back.h"

#include "protocol/command_set.h"

namespace relay::board_check {

Restoration PutBack(BoardSession& session, const Findings& findings) {
  session.IgnoreStops();
  const BitOrder order = findings.bit_order.value_or(BitOrder::Window());
  Restoration restoration;
  // findings.found must be set and name every relay, since both are dereferenced unchecked.
  restoration.relays = order.ToWindowMask(*MaskOf(findings.found->relays));
  for (int relay = 0; relay < kRelayCount; ++relay) {
    const bool on = (restoration.relays & WindowBit(relay)) != 0;
    session.Ask(on ? commands::RelayOn(relay) : commands::RelayOff(relay));
  }
  const std::optional<RelayMask> now = WholeStateOf(session.Ask(commands::kStatus));
  // No whole status leaves this false.
  restoration.confirmed = now && order.ToWindowMask(*now) == restoration.relays;
  return restoration;
}

}  // namespace relay::board_check
