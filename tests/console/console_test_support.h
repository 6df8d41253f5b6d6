#pragma once

#include <QString>
#include <string_view>

#include "protocol/console_sink.h"
#include "window/console/console_view.h"

namespace console_test {

using relay::console::ConsoleView;

// One console echo, as the command set and the reply recogniser make it.
inline void Echo(ConsoleView& view, relay::Colour colour, std::string_view utf8) {
  view.SetInsertColour(colour);
  view.InsertAtCaret(utf8);
}

// Echoes each character as a received byte would arrive: one per call.
inline void EchoEach(ConsoleView& view, relay::Colour colour, std::string_view ascii) {
  for (char ch : ascii) Echo(view, colour, std::string_view(&ch, 1));
}

inline constexpr QRgb kPurple = relay::ConsoleSent.rgb;
inline constexpr QRgb kGreen = relay::ConsoleReceived.rgb;

}  // namespace console_test
