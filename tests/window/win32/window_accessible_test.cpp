// The native window as a screen reader meets it: every control read through
// the accessibility API (AccessibleObjectFromWindow, then the object's name
// and description), never through the window's own state. The names are the
// Linux window's (tests/window/qt/accessibility_test.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/relay_panel.h"
#include "tests/window/win32/accessible_reading.h"
#include "tests/window/win32/form_fixture.h"
#include "window/win32/form_window.h"

namespace relay::win32 {
namespace {

using relay::testing::Spoken;

// What a screen reader reads; "(none)" when it gets no object at all.
Spoken Read(HWND control) {
  return relay::testing::Speak(control).value_or(Spoken{"(none)", "(none)"});
}

class WindowAccessible : public relay::testing::FormFixture {
 protected:
  HWND Control(ControlId id) const { return form_->Control(id); }
};

TEST_F(WindowAccessible, EveryControlHasAName) {
  for (const ControlEntry& entry : Controls()) {
    EXPECT_NE(Read(Control(entry.id)).name, "") << entry.name;
    EXPECT_NE(Read(Control(entry.id)).name, "(none)") << entry.name;
  }
  const struct {
    HWND control;
    const char* name;
    const char* description;
  } named[] = {
      {Control(ControlId::kPortList), "Portas COM", ""},
      {FieldOf(Control(ControlId::kPortList)), "Portas COM", ""},
      {Control(ControlId::kBaudList), "Baud Rate (bps)", ""},
      {FieldOf(Control(ControlId::kBaudList)), "Baud Rate (bps)", ""},
      {Control(ControlId::kConsole), "Console",
       "Comandos enviados em roxo, bytes recebidos em verde"},
      {Control(ControlId::kSentLegend), "TX: cor do texto enviado", ""},
      {Control(ControlId::kReceivedLegend), "RX: cor do texto recebido", ""},
      {Control(ControlId::kSearch), "Procurar Portas", ""},
      {Control(ControlId::kAllOn), "TODOS ON", "Liga todos os Relés "},
      {Control(ControlId::kOffLamp2), "Lâmpada vermelha do Relé 2", "Relé 2: desligado"},
  };
  for (const auto& control : named) {
    const Spoken spoken = Read(control.control);
    EXPECT_EQ(spoken.name, control.name);
    EXPECT_EQ(spoken.description, control.description) << control.name;
  }
}

// Each relay as the captions number them, in every state the panel shows:
// the lamps and the button say the state, and the button what a press does.
TEST_F(WindowAccessible, LampsAndRelayButtonsFollowTheRelays) {
  relay::RelayPanel panel(form_->RelaySlots());
  const struct {
    const char* step;
    std::function<void()> apply;
    const char* states;  // relay 0 first, '1' for on
  } steps[] = {
      {"start", [] {}, "0000"},
      {"relay 0 on", [&] { panel.ShowOn(0); }, "1000"},
      {"relay 2 on", [&] { panel.ShowOn(2); }, "1010"},
      {"all on", [&] { panel.ShowAll(relay::RelayState::kOn); }, "1111"},
      {"relay 3 off", [&] { panel.ShowOff(3); }, "1110"},
      {"all off", [&] { panel.ShowAll(relay::RelayState::kOff); }, "0000"},
  };
  const ControlId buttons[] = {ControlId::kRelay0, ControlId::kRelay1, ControlId::kRelay2,
                               ControlId::kRelay3};
  const ControlId on_lamps[] = {ControlId::kOnLamp0, ControlId::kOnLamp1, ControlId::kOnLamp2,
                                ControlId::kOnLamp3};
  const ControlId off_lamps[] = {ControlId::kOffLamp0, ControlId::kOffLamp1, ControlId::kOffLamp2,
                                 ControlId::kOffLamp3};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    step.apply();
    form_->HandOff().ProcessMessages();  // the controls follow the relays
    for (int r = 0; r < relay::kRelayCount; ++r) {
      const bool on = step.states[r] == '1';
      const std::string relay = "Relé " + std::to_string(r);
      const std::string state = relay + (on ? ": ligado" : ": desligado");
      const Spoken button = Read(Control(buttons[r]));
      EXPECT_EQ(button.name, (on ? "Desligar o " : "Ligar o ") + relay);
      EXPECT_EQ(button.description, state);
      EXPECT_EQ(Read(Control(on_lamps[r])).name, "Lâmpada verde do " + relay);
      EXPECT_EQ(Read(Control(on_lamps[r])).description, state);
      EXPECT_EQ(Read(Control(off_lamps[r])).description, state)
          << "a hidden lamp must not contradict";
    }
  }
}

// The port list's hint, why the last open failed, is its description too.
TEST_F(WindowAccessible, ThePortListIsDescribedByItsHint) {
  const std::string hint = "Não foi possível abrir COM3: a porta não existe";
  form_->SetPortListHint(hint);
  EXPECT_EQ(Read(FieldOf(Control(ControlId::kPortList))).description, hint);
  EXPECT_EQ(Read(FieldOf(Control(ControlId::kPortList))).name, "Portas COM");
  form_->SetPortListHint({});
  EXPECT_EQ(Read(Control(ControlId::kPortList)).description, "");
}

}  // namespace
}  // namespace relay::win32
