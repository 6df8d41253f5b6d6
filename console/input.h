#pragma once

#include <cstdint>

namespace relay::console {

// The operator's keys that the console acts on itself, whatever a toolkit
// calls them. Typed characters, the clipboard and menus are not keys here: a
// window hands the console the text they give.
enum class Key : std::uint8_t {
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kBackspace,
  kDelete,
};

struct Modifiers {
  bool shift = false;  // extends the selection
  bool ctrl = false;   // by words, or to the text's ends
};

// A cell of the pane: a visual line and a column along it. Either may lie
// outside the text, as a pointer dragged past the pane's edges does; the
// console takes the nearest place in the text.
struct CellSpot {
  std::int64_t line = 0;
  std::int64_t column = 0;
};

}  // namespace relay::console
