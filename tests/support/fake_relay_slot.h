#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/relay_panel.h"
#include "tests/support/relay_state.h"

namespace relay::testing {

// A relay as a window without a toolkit shows it: its caption and lamps as
// plain values, and every write in order, to check the repaint order.
struct FakeRelaySlot : RelaySlot {
  std::string caption{kCaptionWhenOff};
  bool on_lamp = false;
  bool off_lamp = true;
  std::vector<std::string> writes;

  std::string Caption() const override { return caption; }
  void SetCaption(std::string_view text) override {
    caption = text;
    writes.push_back("caption=" + caption);
  }
  void SetOnLampVisible(bool visible) override {
    on_lamp = visible;
    writes.push_back(visible ? "on-lamp shown" : "on-lamp hidden");
  }
  void SetOffLampVisible(bool visible) override {
    off_lamp = visible;
    writes.push_back(visible ? "off-lamp shown" : "off-lamp hidden");
  }
};

// Four fake slots and the panel over them.
struct FakeRelayPanel {
  FakeRelaySlot slots[kRelayCount];
  RelayPanel panel{{&slots[0], &slots[1], &slots[2], &slots[3]}};

  // "1" for a relay shown on, "0" for off, relay 0 first; "?" for a broken slot.
  std::string Shown() const {
    std::string shown;
    for (const FakeRelaySlot& slot : slots)
      shown += ShownRelay(slot.caption, slot.on_lamp, slot.off_lamp);
    return shown;
  }
};

}  // namespace relay::testing
