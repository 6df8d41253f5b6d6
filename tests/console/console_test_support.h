#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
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

// Lets pending refreshes run; bounded so a test cannot hang.
template <typename Condition>
bool WaitFor(Condition condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

inline constexpr QRgb kPurple = relay::ConsoleSent.rgb;
inline constexpr QRgb kGreen = relay::ConsoleReceived.rgb;

}  // namespace console_test
