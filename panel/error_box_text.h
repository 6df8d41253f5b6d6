#pragma once

#include <string>
#include <string_view>

#include "panel/form_view.h"

namespace relay::panel {

// The text an error box shows for a message: the message, with a full stop
// added when it is not empty and its last byte sorts above "." (so "Failed"
// gets one, "Failed." and "Failed!" do not).
std::string ErrorBoxText(std::string_view message);

// Shows `message` in the view's error box, as ErrorBoxText words it.
inline void ShowErrorBox(FormView& view, std::string_view message) {
  view.ShowError(ErrorBoxText(message));
}

}  // namespace relay::panel
