#include "window/win32/form_layout.h"

#include <array>
#include <stdexcept>
#include <string>

#include "serial/window_bauds.h"

namespace relay::win32 {

namespace {

using enum ControlId;
using enum ControlKind;

// These are 0xRRGGBB, while a GDI COLORREF keeps red in the lowest byte. Of the four only kRed
// would show the mix-up, coming out blue, because the others read the same in both orders.
constexpr std::uint32_t kLime = 0x00ff00;
// The off lamps have this colour and start visible while the lime on lamps start hidden, so the
// form opens with every relay shown as off.
constexpr std::uint32_t kRed = 0xff0000;
constexpr std::uint32_t kPurple = 0x800080;
constexpr std::uint32_t kGreen = 0x008000;

// Tab order as the form gives it; controls outside it come last.
constexpr std::array kControls{
    ControlEntry{kTestByte,
                 kButton,
                 "botao1",
                 "Enviando um Byte",
                 {176, 232, 105, 25},
                 FontRole::kTestButton,
                 false},
    ControlEntry{kSearch, kButton, "sButton3", "Procurar Portas", {272, 176, 83, 25}},
    ControlEntry{kClear, kButton, "Button1", "CLEAR RX", {5, 230, 75, 21}},
    ControlEntry{kTestLine,
                 kButton,
                 "botao2",
                 "Enviando uma String",
                 {296, 232, 105, 25},
                 FontRole::kTestButton,
                 false},
    ControlEntry{kRelay3,
                 kButton,
                 "br4",
                 "ON",
                 {544, 80, 65, 33},
                 FontRole::kForm,
                 true,
                 true,
                 0,
                 "Liga / Desliga o Relé 4"},
    ControlEntry{kRelay2,
                 kButton,
                 "br3",
                 "ON",
                 {456, 80, 65, 33},
                 FontRole::kForm,
                 true,
                 true,
                 0,
                 "Liga / Desliga o Relé 3"},
    ControlEntry{kRelay1,
                 kButton,
                 "br2",
                 "ON",
                 {368, 80, 65, 33},
                 FontRole::kForm,
                 true,
                 true,
                 0,
                 "Liga / Desliga o Relé 2"},
    ControlEntry{kRelay0,
                 kButton,
                 "br1",
                 "ON",
                 {280, 80, 65, 33},
                 FontRole::kForm,
                 true,
                 true,
                 0,
                 "Liga / Desliga o Relé 1"},
    ControlEntry{kAllOn,
                 kButton,
                 "Button17",
                 "TODOS ON",
                 {376, 136, 81, 25},
                 FontRole::kForm,
                 true,
                 true,
                 0,
                 "Liga todos os Relés "},
    ControlEntry{kAllOff,
                 kButton,
                 "Button18",
                 "TODOS OFF",
                 {480, 136, 81, 25},
                 FontRole::kForm,
                 true,
                 true,
                 0,
                 "Desliga todos os Relés"},
    ControlEntry{
        kOnLamp0, kColourPanel, "P1", "", {280, 56, 25, 17}, FontRole::kForm, false, false, kLime},
    ControlEntry{
        kOffLamp0, kColourPanel, "P2", "", {320, 56, 25, 17}, FontRole::kForm, true, true, kRed},
    ControlEntry{
        kOnLamp1, kColourPanel, "P3", "", {368, 56, 25, 17}, FontRole::kForm, false, false, kLime},
    ControlEntry{
        kOnLamp2, kColourPanel, "P5", "", {456, 56, 25, 17}, FontRole::kForm, false, false, kLime},
    ControlEntry{
        kOnLamp3, kColourPanel, "P7", "", {544, 56, 25, 17}, FontRole::kForm, false, false, kLime},
    ControlEntry{
        kOffLamp1, kColourPanel, "P4", "", {408, 56, 25, 17}, FontRole::kForm, true, true, kRed},
    ControlEntry{
        kOffLamp2, kColourPanel, "P6", "", {496, 56, 25, 17}, FontRole::kForm, true, true, kRed},
    ControlEntry{
        kOffLamp3, kColourPanel, "P8", "", {584, 56, 25, 17}, FontRole::kForm, true, true, kRed},
    ControlEntry{kStatus, kButton, "sButton1", "STATUS", {272, 136, 81, 25}},
    ControlEntry{
        kProbe, kButton, "sButton2", "Abrir / Fechar", {88, 232, 75, 25}, FontRole::kForm, false},
    ControlEntry{kPortList, kList, "sComboBox1", "Portas COM:", {272, 216, 145, 22}},
    ControlEntry{kBaudList, kList, "sComboBox2", "Baud Rate (bps)", {432, 216, 145, 22}},
    ControlEntry{kOpen,
                 kButton,
                 "sButton4",
                 "Abrir Porta",
                 {376, 176, 81, 25},
                 FontRole::kForm,
                 true,
                 false},
    ControlEntry{kClose,
                 kButton,
                 "sButton5",
                 "Fechar Porta",
                 {480, 176, 81, 25},
                 FontRole::kForm,
                 true,
                 false},
    ControlEntry{kSentLegend,
                 kColourPanel,
                 "Panel1",
                 "",
                 {52, 12, 25, 17},
                 FontRole::kForm,
                 true,
                 false,
                 kPurple},
    ControlEntry{kReceivedLegend,
                 kColourPanel,
                 "Panel2",
                 "",
                 {188, 12, 25, 17},
                 FontRole::kForm,
                 true,
                 false,
                 kGreen},
    ControlEntry{kConsole, kCellConsole, "RichEdit1", "", {8, 32, 209, 193}, FontRole::kConsole},
};

// The frames go from right to left, 88 pixels apart and 81 wide, which leaves a gap of 7. The last
// one spans x 272 to 353 and encloses relay 0's button, which spans 280 to 345, and its two lamps.
constexpr std::array<Place, 4> kFrames{{
    {536, 32, 81, 89},  // Bevel2
    {448, 32, 81, 89},  // Bevel4
    {360, 32, 81, 89},  // Bevel6
    {272, 32, 81, 89},  // Bevel7
}};

// These go from left to right, against the order of kFrames, so equal indexes do not belong
// together: the first caption lies in the last frame. Each starts 24 pixels right of its frame's
// edge and ends at y 55, just above the lamps at 56.
constexpr std::array kRelayCaptions{
    PaintedText{"Label2", "Relé 0", {296, 40, 35, 15}, FontRole::kRelayLabel},
    PaintedText{"Label3", "Relé 1", {384, 40, 35, 15}, FontRole::kRelayLabel},
    PaintedText{"Label4", "Relé 2", {472, 40, 35, 15}, FontRole::kRelayLabel},
    PaintedText{"Label5", "Relé 3", {560, 40, 35, 15}, FontRole::kRelayLabel},
};

// Each text stands to the left of the colour panel that explains it: the first beside kSentLegend
// at x 52, the second beside kReceivedLegend at x 188.
constexpr std::array kLegends{
    PaintedText{"sLabelFX1", "TX ->", {8, 8, 46, 28}, FontRole::kLegend},
    PaintedText{"sLabelFX2", "RX <-", {136, 8, 49, 28}, FontRole::kLegend},
};

}  // namespace

// The table has static storage, so the span and references to its rows stay valid for the whole
// run.
std::span<const ControlEntry> Controls() { return kControls; }

const ControlEntry* FindEntry(int id) {
  for (const ControlEntry& entry : kControls) {
    if (static_cast<int>(entry.id) == id) return &entry;
  }
  return nullptr;
}

const ControlEntry& EntryOf(ControlId id) {
  if (const ControlEntry* entry = FindEntry(static_cast<int>(id))) return *entry;
  throw std::out_of_range("no such control");
}

const ControlEntry* FindEntryNamed(std::string_view name) {
  for (const ControlEntry& entry : kControls) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

const ControlEntry& EntryNamed(std::string_view name) {
  if (const ControlEntry* entry = FindEntryNamed(name)) return *entry;
  throw std::out_of_range("no control named " + std::string(name));
}

std::span<const Place> Frames() { return kFrames; }
std::span<const PaintedText> RelayCaptions() { return kRelayCaptions; }
std::span<const PaintedText> Legends() { return kLegends; }
std::span<const std::string_view> BaudItems() { return serial::kWindowBauds; }

}  // namespace relay::win32
