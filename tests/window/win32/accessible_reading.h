#pragma once

// A control as a screen reader reads it: through the accessibility API
// (AccessibleObjectFromWindow, then the object's name and description of
// itself), never through the window's own state. The calling thread must be
// in a COM apartment.

#include <windows.h>

#include <optional>
#include <string>

namespace relay::testing {

struct Spoken {
  std::string name;  // UTF-8
  std::string description;
};

// None when the API gives no object for the control's client area.
std::optional<Spoken> Speak(HWND control);

}  // namespace relay::testing
