/*
 * Fetches the accessible object of a control's client area, asks it for its name and description,
 * and hands both back as UTF-8.
 */
#include "tests/window/win32/accessible_reading.h"

// After windows.h, which they need.
#include <objbase.h>
#include <oleacc.h>
#include <oleauto.h>

#include "window/win32/wide_text.h"

namespace relay::testing {
namespace {

// Takes ownership of `text` and frees it; null, left when a property has no value, becomes an
// empty string.
std::string Text(BSTR text) {
  if (text == nullptr) return {};
  std::string utf8 = relay::win32::Utf8(std::wstring_view(text, ::SysStringLen(text)));
  ::SysFreeString(text);
  return utf8;
}

}  // namespace

std::optional<Spoken> Speak(HWND control) {
  IAccessible* object = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))) ||
      object == nullptr)
    return std::nullopt;
  VARIANT self{};
  self.vt = VT_I4;
  // Asks about the object itself, not one of its children.
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  BSTR description = nullptr;
  object->get_accName(self, &name);
  object->get_accDescription(self, &description);
  object->Release();
  return Spoken{Text(name), Text(description)};
}

}  // namespace relay::testing
