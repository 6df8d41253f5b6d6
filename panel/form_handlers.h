#pragma once

// The form's glossary, the one place it is written: every control under the
// name the form's description gives it, its id here, what it shows, what it
// is for, and the core's handler that runs when the operator uses it.
//
//   name       id         text                  role                        handler
//   sButton3   kSearch    "Procurar Portas"     search the ports            sButton3Click
//   sButton4   kOpen      "Abrir Porta"         open PortName, then STATUS  sButton4Click
//   sButton5   kClose     "Fechar Porta"        close the open port         sButton5Click
//   sButton1   kStatus    "STATUS"              ask for the relays' state   sButton1Click
//   Button17   kAllOn     "TODOS ON"            all relays on               Button17Click
//   Button18   kAllOff    "TODOS OFF"           all relays off              Button18Click
//   Button1    kClear     "CLEAR RX"            empty the console           Button1Click
//   br1 .. br4 kRelay0..3 "ON" or "OFF"         switch relay 0 .. 3         br1Click .. br4Click
//   sButton2   kProbe     "Abrir / Fechar"      hidden: probe PortName      sButton2Click
//   botao1     kTestByte  "Enviando um Byte"    hidden: send "#"            botao1Click
//   botao2     kTestLine  "Enviando uma String" hidden: send "AT"           botao2Click
//   sComboBox1 kPorts     "Portas COM:"         port list, to PortName      sComboBox1Change
//   sComboBox2 kBauds     "Baud Rate (bps)"     baud list, to BaudText      sComboBox2Change
//   P1, P3, P5, P7        (lime lamps)          relay 0 .. 3 shown on
//   P2, P4, P6, P8        (red lamps)           relay 0 .. 3 shown off
//   RichEdit1             (the console)         the traffic; its context menu copies,
//                                               clears, saves, records
//   Label2 .. Label5      "Relé 0" .. "Relé 3"  relay 0 .. 3 captions
//   Bevel7, 6, 4, 2       (frames)              around relay 0 .. 3
//   sLabelFX1, Panel1     "TX ->", purple       legend of sent text
//   sLabelFX2, Panel2     "RX <-", green        legend of received text
//   Form1                 (the window)          start, close                FormCreate, FormClose
//
// TRead (serial/reader.h) is the reader thread that runs while a port is open.
//
// Below, the table from control to handler that every window dispatches
// through: a window binds each control it makes under the form's name to
// its id, and hands the operator's clicks and typing to Click and Change.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace relay::panel {

class FormCore;

// The form's buttons. The table below lists them in this order.
enum class Control {
  kSearch,
  kOpen,
  kClose,
  kStatus,
  kAllOn,
  kAllOff,
  kClear,
  kRelay0,
  kRelay1,
  kRelay2,
  kRelay3,
  kProbe,
  kTestByte,
  kTestLine,  // the last
};

inline constexpr std::size_t kButtonCount = static_cast<std::size_t>(Control::kTestLine) + 1;

constexpr std::size_t IndexOf(Control control) { return static_cast<std::size_t>(control); }

// The form's lists: drop-down lists whose edit field the operator may type into.
enum class List {
  kPorts,
  kBauds,
};

struct ButtonHandler {
  Control control;
  std::string_view name;  // the form's
  void (FormCore::*click)();
};

struct ListHandler {
  List list;
  std::string_view name;  // the form's
  void (FormCore::*change)(const std::string& text);
};

// Every button with the handler of its click, in the order of Control.
std::span<const ButtonHandler> ButtonHandlers();
// Both lists with the handler of a change of their text, in the order of List.
std::span<const ListHandler> ListHandlers();

// What a window calls when the operator clicks a button, or picks or types a
// list's text: the control's handler, through the core's guard
// (FormCore::Run).
void Click(FormCore& core, Control control);
void Change(FormCore& core, List list, const std::string& text);

}  // namespace relay::panel
