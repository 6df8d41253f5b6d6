#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "protocol/relay_panel.h"
#include "window/win32/wide_text.h"

namespace relay::win32 {

// One relay as the window draws it: the button's caption and the lamp pair.
//
// The relay's state is what this holds; the controls follow it when Apply
// runs, which the window does once its current work is done. Under a flood of
// frames the state changes every few bytes, and every change of a caption or
// a lamp repaints a control and moves a window, many times the cost of a
// display step; the operator sees the window only as it is painted, so nothing
// visible is lost.
class RelaySlotWin32 : public relay::RelaySlot {
 public:
  // `changed` asks the window to run Apply soon.
  RelaySlotWin32(HWND button, HWND on_lamp, HWND off_lamp, std::function<void()> changed)
      : button_(button), on_lamp_(on_lamp), off_lamp_(off_lamp), changed_(std::move(changed)) {}

  std::string Caption() const override { return caption_; }
  void SetCaption(std::string_view caption) override {
    caption_ = caption;
    changed_();
  }
  void SetOnLampVisible(bool visible) override {
    on_lamp_visible_ = visible;
    changed_();
  }
  void SetOffLampVisible(bool visible) override {
    off_lamp_visible_ = visible;
    changed_();
  }

  // Brings the controls in line with the state now.
  void Apply() {
    if (caption_ != shown_caption_) {
      shown_caption_ = caption_;
      ::SetWindowTextW(button_, Wide(caption_).c_str());
    }
    Show(on_lamp_, on_lamp_shown_, on_lamp_visible_);
    Show(off_lamp_, off_lamp_shown_, off_lamp_visible_);
  }

 private:
  // The lamp's own record, not IsWindowVisible's, which is false for every
  // control while the window is hidden.
  static void Show(HWND lamp, bool& shown, bool visible) {
    if (shown == visible) return;
    shown = visible;
    ::ShowWindow(lamp, visible ? SW_SHOWNA : SW_HIDE);
  }

  HWND button_;
  HWND on_lamp_;
  HWND off_lamp_;
  std::function<void()> changed_;
  // Every relay starts shown off, as the form does.
  std::string caption_{relay::kCaptionWhenOff};
  std::string shown_caption_{relay::kCaptionWhenOff};
  bool on_lamp_visible_ = false;
  bool off_lamp_visible_ = true;
  bool on_lamp_shown_ = false;
  bool off_lamp_shown_ = true;
};

}  // namespace relay::win32
