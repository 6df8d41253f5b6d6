/*
 * Echoes each received byte to the console, shifts it into a four-byte window and updates the
 * relay display when the window holds a complete frame. Feed runs those steps in that order, one
 * byte per call. The window carries over between calls, so a frame may arrive in pieces.
 */
#include "protocol/reply_recognizer.h"

namespace relay {

ReplyRecognizer::ReplyRecognizer(RelayPanel& panel, ConsoleSink& console)
    : panel_(panel), console_(console) {}

void ReplyRecognizer::Feed(std::uint8_t byte) {
  Echo(byte);
  Shift(byte);
  Interpret();
}

void ReplyRecognizer::Echo(std::uint8_t byte) {
  console_.SetInsertColour(ConsoleReceived);
  console_.InsertReceivedByte(byte, text_.Next(byte));
}

void ReplyRecognizer::Shift(std::uint8_t byte) {
  auto& w = window_.w;
  w[0] = w[1];
  w[1] = w[2];
  w[2] = w[3];
  w[3] = static_cast<std::int8_t>(byte);
}

void ReplyRecognizer::Interpret() {
  const auto& w = window_.w;
  if (w[0] != '@') return;
  MatchRelayFrame();
  MatchAllFrame();
  if (w[1] == 'T' && w[2] == 'S') ApplyStatus();
}

void ReplyRecognizer::MatchRelayFrame() {
  const auto& w = window_.w;
  if (w[1] != 'R' || w[2] < '0' || w[2] > '3') return;
  const int relay = w[2] - '0';
  if (w[3] == '1') panel_.ShowOn(relay);
  if (w[3] == '0') panel_.ShowOff(relay);
}

void ReplyRecognizer::MatchAllFrame() {
  const auto& w = window_.w;
  if (w[1] != 'T' || w[2] != 'X') return;
  if (w[3] == '1') panel_.ShowAll(RelayState::kOn);
  if (w[3] == '0') panel_.ShowAll(RelayState::kOff);
}

void ReplyRecognizer::ApplyStatus() {
  // The raw status byte is dropped from the window on purpose: "@TS@" keeps
  // its last "@" from starting a new frame.
  const std::int32_t mask = window_.w[3] - 0x40;
  window_.w[3] = mask;
  if (mask < 1 || mask > 15) return;
  panel_.ShowAll(RelayState::kOff);
  for (int relay = 0; relay < kRelayCount; ++relay) {
    // Bit 3 is relay 0 and bit 0 is relay 3: "@TSE" gives 0x45 - 0x40 = 5, so relays 1 and 3 go
    // on.
    if (mask & (8 >> relay)) panel_.ShowOn(relay);
  }
}

}  // namespace relay
