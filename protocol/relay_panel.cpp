#include "protocol/relay_panel.h"

#include <stdexcept>

namespace relay {

RelayPanel::RelayPanel(const std::array<RelaySlot*, kRelayCount>& slots) : slots_(slots) {}

RelaySlot& RelayPanel::Slot(int relay) const {
  if (relay < 0 || relay >= kRelayCount || slots_[relay] == nullptr)
    throw std::out_of_range("relay number out of range");
  return *slots_[relay];
}

// The order caption, on-lamp, off-lamp is the order the window repaints in;
// keep it, an observer of the slots may rely on it.
void RelayPanel::ShowOn(int relay) {
  RelaySlot& slot = Slot(relay);
  slot.SetCaption(kCaptionWhenOn);
  slot.SetOnLampVisible(true);
  slot.SetOffLampVisible(false);
}

void RelayPanel::ShowOff(int relay) {
  RelaySlot& slot = Slot(relay);
  slot.SetCaption(kCaptionWhenOff);
  slot.SetOnLampVisible(false);
  slot.SetOffLampVisible(true);
}

void RelayPanel::ShowAll(RelayState state) {
  for (int relay = 0; relay < kRelayCount; ++relay) {
    if (state == RelayState::kOn)
      ShowOn(relay);
    else
      ShowOff(relay);
  }
}

bool RelayPanel::IsShownOff(int relay) const { return Slot(relay).Caption() == kCaptionWhenOff; }

}  // namespace relay
