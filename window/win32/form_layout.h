#pragma once

// The window's design as one table: every control with its class, text,
// place, font and first state, in the order the form creates them, which is
// also the order the Tab key walks. The frames, the relays' captions and the
// two legends have no window of their own (the form paints them), as in the
// form's own class library, where they are graphic controls.

#include <cstdint>
#include <span>
#include <string_view>

namespace relay::win32 {

enum class ControlId : int {
  kTestByte = 101,  // botao1
  kSearch,          // sButton3
  kClear,           // Button1
  kTestLine,        // botao2
  kRelay3,          // br4
  kRelay2,          // br3
  kRelay1,          // br2
  kRelay0,          // br1
  kAllOn,           // Button17
  kAllOff,          // Button18
  kOnLamp0,         // P1
  kOffLamp0,        // P2
  kOnLamp1,         // P3
  kOnLamp2,         // P5
  kOnLamp3,         // P7
  kOffLamp1,        // P4
  kOffLamp2,        // P6
  kOffLamp3,        // P8
  kStatus,          // sButton1
  kProbe,           // sButton2
  kPortList,        // sComboBox1
  kBaudList,        // sComboBox2
  kOpen,            // sButton4
  kClose,           // sButton5
  kSentLegend,      // Panel1
  kReceivedLegend,  // Panel2
  kConsole,         // RichEdit1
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
  std::string_view name;  // the form's name, for readers of the code and tests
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
const ControlEntry& EntryOf(ControlId id);
// The frames around relay 3, 2, 1 and 0.
std::span<const Place> Frames();
std::span<const PaintedText> RelayCaptions();
std::span<const PaintedText> Legends();
// The baud list's items, in order.
std::span<const std::string_view> BaudItems();

}  // namespace relay::win32
