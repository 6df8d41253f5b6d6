// accessible_names: the panel's window as a screen reader reads it, from a
// process of its own: the window found by its class, then for each of its
// controls, in the form's order, one line
//   NAME<TAB>ACCESSIBLE NAME<TAB>ACCESSIBLE DESCRIPTION
// NAME being the form's (br1, P1, sComboBox1, ...), a list's edit field as
// the list's name with ".field"; UTF-8. Exits 1 when there is no such window
// or its controls give no accessible object.
//
// Usage: accessible_names
#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include <cstdio>
#include <string>

#include "tests/window/win32/accessible_reading.h"
#include "window/win32/form_layout.h"
#include "window/win32/form_window.h"

namespace {

bool PrintControl(HWND control, const std::string& name) {
  const auto spoken = relay::testing::Speak(control);
  if (!spoken) return false;
  std::printf("%s\t%s\t%s\n", name.c_str(), spoken->name.c_str(), spoken->description.c_str());
  return true;
}

}  // namespace

int main() {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HWND window = ::FindWindowW(relay::win32::FormWindow::kClassName, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "accessible_names: no panel window\n");
    return 1;
  }
  int status = 0;
  for (const relay::win32::ControlEntry& entry : relay::win32::Controls()) {
    HWND control = ::GetDlgItem(window, static_cast<int>(entry.id));
    const std::string name(entry.name);
    if (control == nullptr || !PrintControl(control, name)) status = 1;
    // By its class: GetComboBoxInfo does not reach into another process
    // under Wine.
    if (entry.kind == relay::win32::ControlKind::kList &&
        !PrintControl(::FindWindowExW(control, nullptr, L"Edit", nullptr), name + ".field"))
      status = 1;
  }
  if (status != 0) std::fprintf(stderr, "accessible_names: a control gave no accessible object\n");
  ::CoUninitialize();
  return status;
}
