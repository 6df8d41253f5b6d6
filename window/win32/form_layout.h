#pragma once

// The window's design as one table: every control with its class, text,
// place, font and first state, in the order the form creates them, which is
// also the order the Tab key walks. The frames, the relays' captions and the
// two legends have no window of their own (the form paints them), as in the
// form's own class library, where they are graphic controls. Each control
// carries the form's name (panel/form_handlers.h has the glossary), by which
// the window binds a button to its id and handler in the form's table.

#include <cstdint>
#include <span>
#include <string_view>

namespace relay::win32 {

// The controls' child-window ids, in the order the form creates them.
enum class ControlId : int {
  kTestByte = 101,
  kSearch,
  kClear,
  kTestLine,
  kRelay3,
  kRelay2,
  kRelay1,
  kRelay0,
  kAllOn,
  kAllOff,
  kOnLamp0,
  kOffLamp0,
  kOnLamp1,
  kOnLamp2,
  kOnLamp3,
  kOffLamp1,
  kOffLamp2,
  kOffLamp3,
  kStatus,
  kProbe,
  kPortList,
  kBaudList,
  kOpen,
  kClose,
  kSentLegend,
  kReceivedLegend,
  kConsole,
};

enum class ControlKind { kButton, kList, kColourPanel, kCellConsole };

enum class FontRole {
  kForm,        // "MS Sans Serif" -10
  kTestButton,  // "Arial" -11
  kRelayLabel,  // "Arial" -12 bold
  kLegend,      // "MS Sans Serif" -16
  kConsole,     // "Courier New" -19 bold
};

struct Place {
  int x, y, width, height;
};

struct ControlEntry {
  ControlId id;
  ControlKind kind;
  std::string_view name;  // the form's
  std::string_view text;  // UTF-8
  Place place;
  FontRole font = FontRole::kForm;
  bool visible = true;
  bool enabled = true;
  std::uint32_t rgb = 0;  // a panel's colour, 0xRRGGBB
  std::string_view hint = {};
};

// A caption the form paints: the relays' captions and the two legends.
struct PaintedText {
  std::string_view name;
  std::string_view text;
  Place place;
  FontRole font;
};

inline constexpr int kClientWidth = 628;
inline constexpr int kClientHeight = 258;
inline constexpr std::string_view kWindowCaption =
    "Laboratório 04 - Sistemas Embarcados - QKT31 - Prof. Vantri - "
    "https://relay-panel.example.org";

std::span<const ControlEntry> Controls();
// The control of child-window id `id`; none for an id the form did not give.
const ControlEntry* FindEntry(int id);
const ControlEntry& EntryOf(ControlId id);
// The control of the form's name `name`; none, or std::out_of_range, for a
// name that is no control's.
const ControlEntry* FindEntryNamed(std::string_view name);
const ControlEntry& EntryNamed(std::string_view name);
// The frames around relay 3, 2, 1 and 0.
std::span<const Place> Frames();
std::span<const PaintedText> RelayCaptions();
std::span<const PaintedText> Legends();
// The baud list's items, in order.
std::span<const std::string_view> BaudItems();

}  // namespace relay::win32
