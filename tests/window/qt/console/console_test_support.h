#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

#include "protocol/console_sink.h"
#include "protocol/received_text.h"
#include "window/qt/console/console_view.h"

namespace relay::testing {

using relay::console::ConsoleView;

// One console echo of text, as the command set makes it.
inline void Echo(ConsoleView& view, relay::Colour colour, std::string_view utf8) {
  view.SetInsertColour(colour);
  view.InsertAtCaret(utf8);
}

// Echoes each character as a received byte would arrive: one per call.
inline void EchoEach(ConsoleView& view, relay::Colour colour, std::string_view ascii) {
  for (char ch : ascii) Echo(view, colour, std::string_view(&ch, 1));
}

// Echoes each byte as the reply recogniser does: its text, and the byte.
inline void Receive(ConsoleView& view, std::string_view bytes) {
  relay::ReceivedTextStream stream;
  view.SetInsertColour(relay::ConsoleReceived);
  for (const char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    view.InsertReceivedByte(byte, stream.Next(byte));
  }
}

inline constexpr QRgb kPurple = relay::ConsoleSent.rgb;
inline constexpr QRgb kGreen = relay::ConsoleReceived.rgb;

}  // namespace relay::testing
