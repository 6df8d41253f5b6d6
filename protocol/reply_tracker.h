#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/console_sink.h"
#include "protocol/relay_panel.h"
#include "protocol/relay_report.h"
#include "protocol/reply_recognizer.h"

namespace relay {

// One frame the recogniser acted on: its four bytes as they came, and the
// relays it set.
struct Frame {
  std::string text;  // such as "@R21" or "@TSI"
  RelayReport relays;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// The window's reply recogniser, unchanged, over relays that note which of
// them a byte touched: a frame is whatever made the recogniser show a relay,
// recognised wherever it stands in the stream and however the reads split it.
class ReplyTracker {
 public:
  ReplyTracker();
  ReplyTracker(const ReplyTracker&) = delete;
  ReplyTracker& operator=(const ReplyTracker&) = delete;

  // The frames these bytes complete, in order.
  std::vector<Frame> Feed(std::span<const std::uint8_t> bytes);

 private:
  class NotingSlot : public RelaySlot {
   public:
    std::string Caption() const override { return caption_; }
    void SetCaption(std::string_view caption) override;
    void SetOnLampVisible(bool) override {}
    void SetOffLampVisible(bool) override {}
    // Whether a reply set this relay since the last call.
    bool TakeTouched() { return std::exchange(touched_, false); }

   private:
    std::string caption_{kCaptionWhenOff};
    bool touched_ = false;
  };

  // Received bytes are not logged anywhere.
  class NoConsole : public ConsoleSink {
   public:
    void SetInsertColour(Colour) override {}
    void InsertAtCaret(std::string_view) override {}
  };

  std::optional<Frame> FrameJustRecognised();
  bool AllOffStatusJustCame() const;
  std::string FrameText() const;

  std::array<NotingSlot, kRelayCount> slots_;
  RelayPanel panel_;
  NoConsole console_;
  ReplyRecognizer recognizer_;
};

}  // namespace relay
