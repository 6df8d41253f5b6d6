#pragma once

#include <cstdint>
#include <string_view>

namespace relay {

// A colour as 0xRRGGBB.
struct Colour {
  std::uint32_t rgb = 0;
  friend constexpr bool operator==(Colour, Colour) = default;
};

inline constexpr Colour ConsoleSent{0x800080};      // purple: what the panel sends
inline constexpr Colour ConsoleReceived{0x008000};  // green: what the board sends

// The log pane as the protocol sees it. The pane is editable by the operator,
// so text always goes where the caret is, never simply to the end.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // Colour of the text inserted from now on.
  virtual void SetInsertColour(Colour colour) = 0;
  // Inserts UTF-8 text at the caret, replacing any selection.
  virtual void InsertAtCaret(std::string_view utf8) = 0;
  // Inserts what one received byte shows as (`utf8`, its ReceivedByteText).
  // The byte rides along for a console that draws the placeholders of
  // unreadable bytes in a form of its own; the text is still what it holds.
  virtual void InsertReceivedByte(std::uint8_t /*byte*/, std::string_view utf8) {
    InsertAtCaret(utf8);
  }
};

}  // namespace relay
