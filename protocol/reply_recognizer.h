#pragma once

#include <array>
#include <cstdint>

#include "protocol/console_sink.h"
#include "protocol/received_text.h"
#include "protocol/relay_panel.h"

namespace relay {

// The four most recent received bytes, oldest first, each widened from a
// signed 8-bit value (0x80..0xFF are -128..-1). A status frame replaces its
// last byte by the mask it carries. Never cleared while the program runs, so
// a frame split across a close and reopen of the port still counts.
struct ReplyWindow {
  std::array<std::int32_t, 4> w{};
};

// Turns the received byte stream into relay display changes. There is no
// framing: after every byte the window is compared with the fixed frames
// "@Rd1", "@Rd0", "@TX1", "@TX0" and "@TS" + (0x40 + mask).
class ReplyRecognizer {
 public:
  ReplyRecognizer(RelayPanel& panel, ConsoleSink& console);

  // Echoes the byte in green at the console's caret, then interprets it.
  void Feed(std::uint8_t byte);

  const ReplyWindow& Window() const { return window_; }

 private:
  void Echo(std::uint8_t byte);
  void Shift(std::uint8_t byte);
  void Interpret();
  void MatchRelayFrame();
  void MatchAllFrame();
  void ApplyStatus();

  RelayPanel& panel_;
  ConsoleSink& console_;
  ReceivedTextStream text_;
  ReplyWindow window_;
};

}  // namespace relay
