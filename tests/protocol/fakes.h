#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/console_sink.h"
#include "protocol/relay_panel.h"
#include "protocol/sender.h"
#include "tests/support/relay_state.h"

namespace relay::testing {

// A relay slot held as plain values, as the window's button and lamps would be.
struct PlainSlot : RelaySlot {
  std::string caption{kCaptionWhenOff};
  bool on_lamp = false;
  bool off_lamp = true;
  std::vector<std::string> writes;  // in order, to check the repaint order

  std::string Caption() const override { return caption; }
  void SetCaption(std::string_view c) override {
    caption = c;
    writes.push_back("caption=" + caption);
  }
  void SetOnLampVisible(bool v) override {
    on_lamp = v;
    writes.push_back(v ? "on-lamp shown" : "on-lamp hidden");
  }
  void SetOffLampVisible(bool v) override {
    off_lamp = v;
    writes.push_back(v ? "off-lamp shown" : "off-lamp hidden");
  }
};

// Four plain slots and the panel over them.
struct PlainPanel {
  PlainSlot slots[kRelayCount];
  RelayPanel panel{{&slots[0], &slots[1], &slots[2], &slots[3]}};

  // "1" for a relay shown on, "0" for off, relay 0 first; "?" for a broken slot.
  std::string Shown() const {
    std::string s;
    for (const PlainSlot& slot : slots)
      s += relay::testing::ShownRelay(slot.caption, slot.on_lamp, slot.off_lamp);
    return s;
  }
};

// Records echoes as colour-tagged runs, merging consecutive inserts of one colour.
struct RecordingConsole : ConsoleSink {
  struct Run {
    Colour colour;
    std::string text;
  };
  std::vector<Run> runs;
  std::vector<std::string> calls;
  Colour current{};

  void SetInsertColour(Colour c) override {
    current = c;
    calls.push_back("colour");
  }
  void InsertAtCaret(std::string_view text) override {
    calls.push_back("insert:" + std::string(text));
    if (text.empty()) return;
    if (runs.empty() || !(runs.back().colour == current)) runs.push_back({current, {}});
    runs.back().text += text;
  }
};

struct RecordingSender : Sender {
  std::vector<std::string> sent;
  void Send(std::string_view bytes) override { sent.emplace_back(bytes); }
};

}  // namespace relay::testing
