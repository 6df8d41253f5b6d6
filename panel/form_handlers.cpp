/*
 * Maps each button and list id to its FormCore member function through constant tables, and runs
 * the handler that a window asks for. Click and Change use the id itself as the row index, copy
 * out the member pointer and call it inside FormCore::Run. Compile-time checks keep rows and enum
 * values in step, so a row out of place stops the build.
 */
#include "panel/form_handlers.h"

#include <array>

#include "panel/form_core.h"

namespace relay::panel {

namespace {

using enum Control;

constexpr std::array kButtonHandlers{
    ButtonHandler{kSearch, "sButton3", &FormCore::sButton3Click},
    ButtonHandler{kOpen, "sButton4", &FormCore::sButton4Click},
    ButtonHandler{kClose, "sButton5", &FormCore::sButton5Click},
    ButtonHandler{kStatus, "sButton1", &FormCore::sButton1Click},
    ButtonHandler{kAllOn, "Button17", &FormCore::Button17Click},
    ButtonHandler{kAllOff, "Button18", &FormCore::Button18Click},
    ButtonHandler{kClear, "Button1", &FormCore::Button1Click},
    ButtonHandler{kRelay0, "br1", &FormCore::br1Click},
    ButtonHandler{kRelay1, "br2", &FormCore::br2Click},
    ButtonHandler{kRelay2, "br3", &FormCore::br3Click},
    ButtonHandler{kRelay3, "br4", &FormCore::br4Click},
    ButtonHandler{kProbe, "sButton2", &FormCore::sButton2Click},
    ButtonHandler{kTestByte, "botao1", &FormCore::botao1Click},
    ButtonHandler{kTestLine, "botao2", &FormCore::botao2Click},
};

constexpr std::array kListHandlers{
    ListHandler{List::kPorts, "sComboBox1", &FormCore::sComboBox1Change},
    ListHandler{List::kBauds, "sComboBox2", &FormCore::sComboBox2Change},
};

// Each row stands at its id's index, so that a lookup is an index.
template <typename Table, typename Id>
constexpr bool InIdOrder(const Table& table, Id Table::value_type::*id) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (static_cast<std::size_t>(table[i].*id) != i) return false;
  }
  return true;
}
// kButtonCount comes from kTestLine, whose value is 13, so 14 rows are needed. A Control added
// after kTestLine would not be counted.
static_assert(kButtonHandlers.size() == kButtonCount);
static_assert(InIdOrder(kButtonHandlers, &ButtonHandler::control));
static_assert(InIdOrder(kListHandlers, &ListHandler::list));

}  // namespace

std::span<const ButtonHandler> ButtonHandlers() { return kButtonHandlers; }
std::span<const ListHandler> ListHandlers() { return kListHandlers; }

void Click(FormCore& core, Control control) {
  // at throws std::out_of_range for an id past the table, and it does so here, outside Run.
  const auto click = kButtonHandlers.at(IndexOf(control)).click;
  core.Run([&core, click] { (core.*click)(); });
}

void Change(FormCore& core, List list, const std::string& text) {
  const auto change = kListHandlers.at(static_cast<std::size_t>(list)).change;
  // The lambda refers to the caller's text without copying it, so it must not outlive this call.
  core.Run([&core, change, &text] { (core.*change)(text); });
}

}  // namespace relay::panel
