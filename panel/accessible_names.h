#pragma once

// What a screen reader is told of the form's controls, in the form's
// language, the same from both windows: a name for every control whose
// caption does not say what it is, and the relays' names and states, which
// change with them. Controls are named by the form's names (the glossary in
// panel/form_handlers.h).

#include <span>
#include <string>
#include <string_view>

namespace relay::panel {

struct AccessibleText {
  std::string_view control;  // the form's name
  std::string_view name;
  std::string_view description = {};
};

// The controls whose name never changes. A list's name is its edit field's
// too, since the field is what takes the focus.
std::span<const AccessibleText> FixedAccessibleTexts();

// Relay 0 to 3, numbered as the form's captions number them. A relay button
// is named after what a press does ("Ligar o Relé 0" while the relay is shown
// off); the button and both lamps are described by the state the lamps show
// ("Relé 0: ligado").
std::string RelayButtonName(int relay, bool shown_on);
std::string RelayStateText(int relay, bool shown_on);
std::string OnLampName(int relay);   // "Lâmpada verde do Relé 0"
std::string OffLampName(int relay);  // "Lâmpada vermelha do Relé 0"

}  // namespace relay::panel
