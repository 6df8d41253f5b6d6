#pragma once

// What a screen reader asks a control for beyond its window text: its name
// and its description. The system answers for a control from its window text
// alone, which for a relay button is "ON" and for a lamp nothing; a control
// named here answers its WM_GETOBJECT with the system's own accessible object
// for it (role, state, place, ...) in which these two are the window's.
//
// Windows offers dynamic annotation (IAccPropServices::SetHwndPropStr) for
// the same, but Wine answers every call of it with E_NOTIMPL, and the window
// is tested under Wine; WM_GETOBJECT is the older way, which both have.

#include <windows.h>

#include <map>
#include <memory>
#include <string_view>

namespace relay::win32 {

class AccessibleControls {
 public:
  // Joins the calling thread, the window's, to a single-threaded apartment:
  // the objects reach a screen reader through COM, and its calls come back
  // on this thread between the window's messages.
  AccessibleControls();
  ~AccessibleControls();
  AccessibleControls(const AccessibleControls&) = delete;
  AccessibleControls& operator=(const AccessibleControls&) = delete;

  // What `control` answers from now on (UTF-8); an empty name leaves the
  // system's, its window text. A change is announced to the listening
  // clients (EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE).
  void SetName(HWND control, std::string_view name);
  void SetDescription(HWND control, std::string_view description);

  class Answers;

 private:
  Answers& AnswersFor(HWND control);

  std::map<HWND, std::shared_ptr<Answers>> answers_;
  bool joined_apartment_ = false;
};

}  // namespace relay::win32
